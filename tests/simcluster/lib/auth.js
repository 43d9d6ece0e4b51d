'use strict';
// Authentication like the API server's union of authenticators: a client certificate signed
// by the cluster CA, a bearer token or basic credentials from the scenario.

const TOKEN_USER = 'system:serviceaccount:monitoring:orvasse';

// The peer certificate's subject as "CN=...,O=...", or "" when the client sent none.
function clientCertSubject(tlsSocket) {
  const cert = tlsSocket.getPeerCertificate ? tlsSocket.getPeerCertificate() : null;
  if (!cert || !cert.subject) return '';
  return Object.entries(cert.subject)
    .flatMap(([k, v]) => (Array.isArray(v) ? v : [v]).map((x) => `${k}=${x}`))
    .join(',');
}

// The user the request authenticates as, or null.
function authenticate(headers, tlsSocket, auth) {
  if (auth.clientCerts && tlsSocket.authorized) {
    const cert = tlsSocket.getPeerCertificate();
    if (cert && cert.subject && cert.subject.CN) return cert.subject.CN;
  }
  const [scheme, credential] = (headers.authorization || '').trim().split(/\s+/, 2);
  const lower = (scheme || '').toLowerCase();
  if (lower === 'bearer' && auth.tokens.includes(credential)) return TOKEN_USER;
  if (lower === 'basic' && credential) {
    const text = Buffer.from(credential, 'base64').toString('utf8');
    const colon = text.indexOf(':');
    const user = text.slice(0, colon);
    if (colon > 0 && auth.basic.some((b) => b.username === user && b.password === text.slice(colon + 1))) return user;
  }
  if (auth.anonymous) return 'system:anonymous';
  return null;
}

// Only the scheme of the Authorization header, never the credential.
function authorizationScheme(headers) {
  const value = headers.authorization;
  if (value === undefined) return '';
  return value.trim().split(/\s+/, 1)[0] || '(empty)';
}

module.exports = { authenticate, clientCertSubject, authorizationScheme };
