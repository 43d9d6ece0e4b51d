'use strict';
// Error answers in the forms a real API server sends.
const resources = require('./resources');
const { goJson } = require('./json');

const REASONS = {
  400: ['BadRequest', 'the server rejected our request for an unknown reason'],
  401: ['Unauthorized', 'Unauthorized'],
  403: ['Forbidden', 'forbidden'],
  404: ['NotFound', 'the server could not find the requested resource'],
  405: ['MethodNotAllowed', 'the server does not allow this method on the requested resource'],
  409: ['Conflict', 'the server reported a conflict'],
  410: ['Expired', 'the resource version is too old'],
  429: ['TooManyRequests', 'Too many requests, please try again later.'],
  500: ['InternalError', 'Internal error occurred: etcdserver: request timed out'],
  503: ['ServiceUnavailable', 'the server is currently unable to handle the request'],
  504: ['Timeout', 'Timeout: request did not complete within the allotted timeout'],
};

// {"kind":"Status",...} with the field order of the Go type; details left out when empty.
function statusBody(code, message, reason, details) {
  const [defaultReason, defaultMessage] = REASONS[code] || ['', `the server responded with the status code ${code}`];
  const body = {
    kind: 'Status',
    apiVersion: 'v1',
    metadata: {},
    status: 'Failure',
    message: message ?? defaultMessage,
    reason: reason ?? defaultReason,
  };
  if (details && Object.keys(details).length > 0) body.details = details;
  body.code = code;
  return goJson(body);
}

function notFoundObject(kind, name) {
  const details = { name, ...(kind.group ? { group: kind.group } : {}), kind: kind.resource };
  return statusBody(404, `${resources.qualifiedResource(kind)} "${name}" not found`, 'NotFound', details);
}

// The RBAC denial of a list, or of a get when name is given, worded like the authorizer. The
// API server reads a namespace's own path as a request in that namespace.
function forbidden(kind, namespace, name, user) {
  const scope = kind.resource === 'namespaces' && name !== undefined ? name : namespace;
  const where = scope === undefined ? 'at the cluster scope' : `in the namespace "${scope}"`;
  const subject = resources.qualifiedResource(kind) + (name === undefined ? '' : ` "${name}"`);
  const message =
    `${subject} is forbidden: User "${user}" cannot ${name === undefined ? 'list' : 'get'} resource ` +
    `"${kind.resource}" in API group "${kind.group}" ${where}`;
  const details = { ...(name === undefined ? {} : { name }), ...(kind.group ? { group: kind.group } : {}), kind: kind.resource };
  return statusBody(403, message, 'Forbidden', details);
}

// Go's http.Error and the mux's NotFound: plain text with a line feed.
const PLAIN_TEXT = 'text/plain; charset=utf-8';
const PAGE_NOT_FOUND = '404 page not found\n';

module.exports = { REASONS, statusBody, notFoundObject, forbidden, PLAIN_TEXT, PAGE_NOT_FOUND };
