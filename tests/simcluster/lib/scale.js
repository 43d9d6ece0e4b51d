'use strict';
// Scale mode: N generated namespaces, each holding M objects per kind made from the sample
// objects with varied names, built per request so memory stays flat however large N is.
// Items come out as final bytes (escaped, times resolved) so a benchmark measures the client,
// not this server.
const crypto = require('node:crypto');
const resources = require('./resources');
const { goEscape, resolveRelativeTimes } = require('./json');

const DEFAULT_TEMPLATES = {
  pods: { ref: 'pods/podlist-default-running.json' },
  daemonsets: { ref: 'daemonsets/daemonset-ready.json' },
  deployments: { ref: 'deployments/deploymentlist-kube-system.json' },
  replicasets: { ref: 'replicasets/replicasetlist-default-scaled-to-zero.json' },
  statefulsets: { ref: 'statefulsets/statefulset-ready.json' },
  jobs: { ref: 'jobs/joblist-kube-system-complete.json' },
  persistentvolumeclaims: { ref: 'persistentvolumeclaims/pvclist-default-bound.json' },
  backups: {
    ref: 'velero-backups/backup-completed.yaml',
    patch: { status: { startTimestamp: '@now-2h', completionTimestamp: '@now-1h', expiration: '@now+719h' } },
  },
  schedules: {
    ref: 'velero-schedules/schedule-enabled-lastbackup.yaml',
    patch: { status: { lastBackup: '@now-1h' } },
  },
};
// Ingresses are left out by default: their hosts are names a probe must never look up;
// give a template with loopback hosts to include them.
const DEFAULT_KINDS = Object.keys(DEFAULT_TEMPLATES);
const KEYS = ['namespaces', 'objectsPerKind', 'kinds', 'prefix', 'templates'];

const NAME = '@@SIM_NAME@@';
const NAMESPACE = '@@SIM_NAMESPACE@@';
const UID = '@@SIM_UID@@';

function uid(text) {
  const h = crypto.createHash('md5').update(text).digest('hex');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20, 32)}`;
}

class ScaleGenerator {
  // expandEntry and prepare come from the scenario loader, so generated objects are shaped
  // exactly like listed ones.
  constructor(config, fixtures, { expandEntry, prepare, checkKeys }) {
    checkKeys(config, KEYS, 'scale');
    this.count = config.namespaces;
    this.perKind = config.objectsPerKind;
    if (!Number.isInteger(this.count) || this.count < 0 || !Number.isInteger(this.perKind) || this.perKind < 0) {
      throw new Error('scale: namespaces and objectsPerKind must be whole numbers');
    }
    this.prefix = config.prefix ?? 'scale-';
    this.kinds = config.kinds || DEFAULT_KINDS;
    const templates = { ...DEFAULT_TEMPLATES, ...(config.templates || {}) };
    this.templates = new Map();
    for (const resource of this.kinds) {
      const kind = resources.byResource(resource);
      if (!kind || !kind.namespaced) throw new Error(`scale.kinds: "${resource}" is not a namespaced kind`);
      if (!templates[resource]) throw new Error(`scale.templates: no template for "${resource}"`);
      const items = expandEntry(templates[resource], fixtures, `scale.templates.${resource}`);
      this.templates.set(
        resource,
        items.map((item) => {
          const base = item.metadata && item.metadata.name ? item.metadata.name : resource;
          const marked = { ...item, metadata: { ...(item.metadata || {}), name: NAME, uid: UID } };
          return { base, parts: JSON.stringify(prepare(kind, marked, NAMESPACE)).split(/(@@SIM_[A-Z]+@@)/) };
        }),
      );
    }
    const width = String(Math.max(this.count - 1, 0)).length;
    this.names = Array.from({ length: this.count }, (_, i) => this.prefix + String(i).padStart(width, '0'));
    this.nameSet = new Set(this.names);
  }

  hasVelero() {
    return this.kinds.includes('backups') || this.kinds.includes('schedules');
  }

  owns(namespace) {
    return this.nameSet.has(namespace);
  }

  // The items of one kind in one generated namespace, as Buffers of JSON.
  items(resource, namespace) {
    const templates = this.templates.get(resource);
    if (!templates || !this.owns(namespace)) return [];
    const second = Math.floor(Date.now() / 1000);
    const out = [];
    for (let i = 0; i < this.perKind; i++) {
      const t = templates[i % templates.length];
      const name = `${t.base}-${i}`;
      const values = { [NAME]: name, [NAMESPACE]: namespace, [UID]: uid(`${namespace}/${resource}/${name}`) };
      out.push(Buffer.concat(this.resolved(t, second).map((p) => (typeof p === 'string' ? Buffer.from(values[p]) : p))));
    }
    return out;
  }

  // The template's fixed parts as final bytes for this second; placeholders stay strings.
  resolved(template, second) {
    if (template.second !== second) {
      template.second = second;
      template.bytes = template.parts.map((p) =>
        p.startsWith('@@SIM_') ? p : Buffer.from(goEscape(resolveRelativeTimes(p, second * 1000))),
      );
    }
    return template.bytes;
  }
}

module.exports = { ScaleGenerator };
