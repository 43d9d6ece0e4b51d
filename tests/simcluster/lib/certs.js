'use strict';
// The per-run test CA, server certificate (names like an API server's) and client
// certificate, made with the openssl command-line tool.
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const SERVER_DNS_NAMES = ['localhost', 'kubernetes', 'kubernetes.default', 'kubernetes.default.svc', 'kubernetes.default.svc.cluster.local'];
const CLIENT_SUBJECT = '/O=system:masters/CN=orvasse-test';

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'], timeout: 30000 });
}

function newKey(cwd, file) {
  openssl(['genpkey', '-algorithm', 'EC', '-pkeyopt', 'ec_paramgen_curve:P-256', '-out', file], cwd);
}

// days: the validity from now; -1 makes a certificate that expired a day before it began.
function signedCert(cwd, name, subject, extensions, days = 7) {
  newKey(cwd, `${name}.key`);
  openssl(['req', '-new', '-key', `${name}.key`, '-subj', subject, '-out', `${name}.csr`], cwd);
  fs.writeFileSync(path.join(cwd, `${name}.ext`), extensions.join('\n') + '\n');
  openssl(
    ['x509', '-req', '-in', `${name}.csr`, '-CA', 'ca.crt', '-CAkey', 'ca.key', '-set_serial', `0x${crypto.randomBytes(8).toString('hex')}`,
     '-days', String(days), '-sha256', '-extfile', `${name}.ext`, '-out', `${name}.crt`],
    cwd,
  );
  fs.rmSync(path.join(cwd, `${name}.csr`));
  fs.rmSync(path.join(cwd, `${name}.ext`));
}

// Writes ca.crt/ca.key, server.crt/server.key and client.crt/client.key into dir; the server
// certificate has expired when expiredServer.
function makeCertificates(dir, extraNames, expiredServer = false) {
  newKey(dir, 'ca.key');
  openssl(
    ['req', '-x509', '-new', '-key', 'ca.key', '-subj', '/CN=simcluster-ca', '-days', '7', '-sha256',
     '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign', '-out', 'ca.crt'],
    dir,
  );
  const names = [...new Set([...SERVER_DNS_NAMES, ...extraNames])];
  const sans = ['IP:127.0.0.1', ...names.map((n) => (/^[0-9.]+$|:/.test(n) ? `IP:${n}` : `DNS:${n}`))];
  signedCert(dir, 'server', '/CN=kube-apiserver', [
    'basicConstraints=critical,CA:FALSE',
    'keyUsage=critical,digitalSignature,keyEncipherment',
    'extendedKeyUsage=serverAuth',
    `subjectAltName=${sans.join(',')}`,
  ], expiredServer ? -1 : 7);
  signedCert(dir, 'client', CLIENT_SUBJECT, [
    'basicConstraints=critical,CA:FALSE',
    'keyUsage=critical,digitalSignature,keyEncipherment',
    'extendedKeyUsage=clientAuth',
  ]);
  const file = (name) => path.join(dir, name);
  return {
    caFile: file('ca.crt'),
    serverCertFile: file('server.crt'),
    serverKeyFile: file('server.key'),
    clientCertFile: file('client.crt'),
    clientKeyFile: file('client.key'),
    serverNames: ['127.0.0.1', ...names],
  };
}

module.exports = { makeCertificates };
