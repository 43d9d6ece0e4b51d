'use strict';
// /version and the legacy discovery documents kubectl walks before it lists anything.
const resources = require('./resources');

function versionInfo(gitVersion) {
  const m = /^v(\d+)\.(\d+)/.exec(gitVersion) || [null, '1', '32'];
  return {
    major: m[1],
    minor: m[2],
    gitVersion,
    gitCommit: '9894294ef13a5b32803e3ca2c0d620a088cc84d1',
    gitTreeState: 'clean',
    buildDate: '2025-04-22T16:00:00Z',
    goVersion: 'go1.23.8',
    compiler: 'gc',
    platform: 'linux/amd64',
  };
}

function servedGroupVersions(cluster) {
  const out = [];
  for (const k of resources.KINDS) {
    if (k.group && cluster.serves(k) && !out.some((g) => g.group === k.group)) out.push({ group: k.group, version: k.version });
  }
  return out;
}

function apiVersions(serverAddress) {
  return {
    kind: 'APIVersions',
    versions: ['v1'],
    serverAddressByClientCIDRs: [{ clientCIDR: '0.0.0.0/0', serverAddress }],
  };
}

function apiGroupList(cluster) {
  return {
    kind: 'APIGroupList',
    apiVersion: 'v1',
    groups: servedGroupVersions(cluster).map(({ group, version }) => {
      const gv = { groupVersion: `${group}/${version}`, version };
      return { name: group, versions: [gv], preferredVersion: gv };
    }),
  };
}

// The resource list of one group version, or null when that group version is not served.
function apiResourceList(cluster, group, version) {
  const kinds = resources.KINDS.filter((k) => k.group === group && k.version === version && cluster.serves(k));
  if (kinds.length === 0) return null;
  return {
    kind: 'APIResourceList',
    apiVersion: 'v1',
    groupVersion: group ? `${group}/${version}` : version,
    resources: kinds.map((k) => ({
      name: k.resource,
      singularName: k.singular,
      namespaced: k.namespaced,
      kind: k.kind,
      verbs: ['get', 'list'],
      ...(k.shortNames.length ? { shortNames: k.shortNames } : {}),
    })),
  };
}

module.exports = { versionInfo, apiVersions, apiGroupList, apiResourceList };
