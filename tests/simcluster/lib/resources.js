'use strict';
// The kinds the simulated cluster serves, with the names discovery and the REST paths use.

const KINDS = [
  { resource: 'namespaces', singular: 'namespace', kind: 'Namespace', group: '', version: 'v1', namespaced: false, shortNames: ['ns'] },
  { resource: 'nodes', singular: 'node', kind: 'Node', group: '', version: 'v1', namespaced: false, shortNames: ['no'] },
  { resource: 'persistentvolumes', singular: 'persistentvolume', kind: 'PersistentVolume', group: '', version: 'v1', namespaced: false, shortNames: ['pv'] },
  { resource: 'pods', singular: 'pod', kind: 'Pod', group: '', version: 'v1', namespaced: true, shortNames: ['po'] },
  { resource: 'persistentvolumeclaims', singular: 'persistentvolumeclaim', kind: 'PersistentVolumeClaim', group: '', version: 'v1', namespaced: true, shortNames: ['pvc'] },
  // Only for kubectl reading a service account's token (deploy/write-kubeconfig.sh); orvasse reads no secrets.
  { resource: 'secrets', singular: 'secret', kind: 'Secret', group: '', version: 'v1', namespaced: true, shortNames: [] },
  { resource: 'daemonsets', singular: 'daemonset', kind: 'DaemonSet', group: 'apps', version: 'v1', namespaced: true, shortNames: ['ds'] },
  { resource: 'deployments', singular: 'deployment', kind: 'Deployment', group: 'apps', version: 'v1', namespaced: true, shortNames: ['deploy'] },
  { resource: 'replicasets', singular: 'replicaset', kind: 'ReplicaSet', group: 'apps', version: 'v1', namespaced: true, shortNames: ['rs'] },
  { resource: 'statefulsets', singular: 'statefulset', kind: 'StatefulSet', group: 'apps', version: 'v1', namespaced: true, shortNames: ['sts'] },
  { resource: 'jobs', singular: 'job', kind: 'Job', group: 'batch', version: 'v1', namespaced: true, shortNames: [] },
  { resource: 'ingresses', singular: 'ingress', kind: 'Ingress', group: 'networking.k8s.io', version: 'v1', namespaced: true, shortNames: ['ing'] },
  { resource: 'volumeattachments', singular: 'volumeattachment', kind: 'VolumeAttachment', group: 'storage.k8s.io', version: 'v1', namespaced: false, shortNames: [] },
  { resource: 'backups', singular: 'backup', kind: 'Backup', group: 'velero.io', version: 'v1', namespaced: true, shortNames: [], custom: true },
  { resource: 'schedules', singular: 'schedule', kind: 'Schedule', group: 'velero.io', version: 'v1', namespaced: true, shortNames: [], custom: true },
];

const VELERO_GROUP = 'velero.io';

function groupVersion(k) {
  return k.group ? `${k.group}/${k.version}` : k.version;
}

// The resource as API messages name it: "pods", "deployments.apps", "backups.velero.io".
function qualifiedResource(k) {
  return k.group ? `${k.resource}.${k.group}` : k.resource;
}

function byResource(resource) {
  return KINDS.find((k) => k.resource === resource);
}

function find(group, version, resource) {
  return KINDS.find((k) => k.group === group && k.version === version && k.resource === resource);
}

module.exports = { KINDS, VELERO_GROUP, groupVersion, qualifiedResource, byResource, find };
