'use strict';
// Kubeconfig files for the client, one per way of reaching the cluster.
const fs = require('node:fs');
const path = require('node:path');

// Double-quoted YAML scalars are JSON strings.
const q = (s) => JSON.stringify(s);
const base64File = (file) => fs.readFileSync(file).toString('base64');

function document(cluster, user) {
  const lines = [
    'apiVersion: v1',
    'kind: Config',
    'clusters:',
    '- name: simcluster',
    '  cluster:',
    ...Object.entries(cluster).map(([k, v]) => `    ${k}: ${typeof v === 'string' ? q(v) : v}`),
    'contexts:',
    '- name: simcluster',
    '  context:',
    '    cluster: simcluster',
    '    user: simcluster-user',
    '    namespace: default',
    'current-context: simcluster',
    'preferences: {}',
    'users:',
    '- name: simcluster-user',
    ...(Object.keys(user).length === 0 ? ['  user: {}'] : ['  user:']),
    ...Object.entries(user).map(([k, v]) => `    ${k}: ${q(v)}`),
  ];
  return lines.join('\n') + '\n';
}

// Writes the variants into dir and returns their paths by name:
//   token       bearer token, CA file                  (the default)
//   tokenFile   tokenFile, CA file
//   certFiles   client certificate and key files, CA file
//   certData    client certificate, key and CA inline (base64 data)
//   insecure    bearer token, insecure-skip-tls-verify, no CA
//   serverName  bearer token, CA file, tls-server-name kubernetes.default.svc
function writeKubeconfigs(dir, { url, certs, token, tokenFile }) {
  const ca = { server: url, 'certificate-authority': certs.caFile };
  const bearer = token === undefined ? {} : { token };
  const variants = {
    token: [ca, bearer],
    tokenFile: [ca, token === undefined ? {} : { tokenFile }],
    certFiles: [ca, { 'client-certificate': certs.clientCertFile, 'client-key': certs.clientKeyFile }],
    certData: [
      { server: url, 'certificate-authority-data': base64File(certs.caFile) },
      { 'client-certificate-data': base64File(certs.clientCertFile), 'client-key-data': base64File(certs.clientKeyFile) },
    ],
    insecure: [{ server: url, 'insecure-skip-tls-verify': true }, bearer],
    serverName: [{ ...ca, 'tls-server-name': 'kubernetes.default.svc' }, bearer],
  };
  const out = {};
  for (const [name, [cluster, user]] of Object.entries(variants)) {
    out[name] = path.join(dir, name === 'token' ? 'kubeconfig' : `kubeconfig-${name}`);
    fs.writeFileSync(out[name], document(cluster, user), { mode: 0o600 });
  }
  return out;
}

module.exports = { writeKubeconfigs };
