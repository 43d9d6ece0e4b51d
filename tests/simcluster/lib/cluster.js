'use strict';
// The objects of a loaded scenario, answered the way the API server lists and gets them.
const resources = require('./resources');
const labelSelector = require('./labelselector');
const { namespaceObject } = require('./scenario');

class Cluster {
  constructor(scenario) {
    this.scenario = scenario;
    this.resourceVersion = '1482290';
    const scaleNames = scenario.scale ? scenario.scale.names : [];
    this.namespaceNames = [...scenario.namespaces.names, ...scaleNames];
    this.namespaceItems = [...scenario.namespaces.items, ...scaleNames.map((n) => JSON.stringify(namespaceObject(n)))];
  }

  serves(kind) {
    return !kind.custom || this.scenario.veleroServed;
  }

  // Items of a kind as JSON texts (Buffers for generated ones): one namespace, or every namespace when namespace is
  // undefined (in namespace order), or the cluster-scoped set.
  items(kind, namespace) {
    if (kind.resource === 'namespaces') return this.namespaceItems;
    if (!kind.namespaced) return this.scenario.cluster.get(kind.resource) || [];
    if (namespace === undefined) return this.namespaceNames.flatMap((ns) => this.items(kind, ns));
    const own = this.scenario.objects.get(namespace);
    if (own) return own.get(kind.resource) || [];
    if (this.scenario.scale) return this.scenario.scale.items(kind.resource, namespace);
    return [];
  }

  // The list document; built-in lists keep Go's struct field order, custom ones sorted keys.
  // Generated items come as Buffers, and the document stays bytes then.
  // Only the items whose labels meet every requirement (labelselector.js) are listed.
  listBody(kind, namespace, requirements = []) {
    let items = this.items(kind, namespace);
    if (requirements.length > 0)
      items = items.filter((item) => labelSelector.matches(requirements, JSON.parse(item.toString()).metadata?.labels || {}));
    const kindName = JSON.stringify(`${kind.kind}List`);
    const apiVersion = JSON.stringify(resources.groupVersion(kind));
    const [head, tail] = kind.custom
      ? [`{"apiVersion":${apiVersion},"items":[`, `],"kind":${kindName},"metadata":{"continue":"","resourceVersion":"${this.resourceVersion}"}}\n`]
      : [`{"kind":${kindName},"apiVersion":${apiVersion},"metadata":{"resourceVersion":"${this.resourceVersion}"},"items":[`, ']}\n'];
    if (items.length === 0 || !items.every(Buffer.isBuffer)) return head + items.join(',') + tail;
    const comma = Buffer.from(',');
    return Buffer.concat([Buffer.from(head), ...items.flatMap((item, i) => (i ? [comma, item] : [item])), Buffer.from(tail)]);
  }

  // The single object, or null when there is none of that name.
  objectBody(kind, namespace, name) {
    const item = this.items(kind, namespace).find((text) => JSON.parse(text).metadata?.name === name);
    if (item === undefined) return null;
    const found = item.toString();
    if (kind.custom) return found + '\n';
    const typeMeta = `{"kind":${JSON.stringify(kind.kind)},"apiVersion":${JSON.stringify(resources.groupVersion(kind))}`;
    return found === '{}' ? `${typeMeta}}\n` : `${typeMeta},${found.slice(1)}\n`;
  }
}

module.exports = { Cluster };
