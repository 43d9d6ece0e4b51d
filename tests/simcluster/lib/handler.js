'use strict';
// One request: fault, authentication, route, log line, answer.
const resources = require('./resources');
const discovery = require('./discovery');
const status = require('./status');
const labelSelector = require('./labelselector');
const { goEscape, goJson, resolveRelativeTimes } = require('./json');
const { answersItself, cutOf } = require('./faults');
const { authenticate, clientCertSubject, authorizationScheme } = require('./auth');

const JSON_TYPE = 'application/json';
const GARBAGE = Buffer.from('\u0000\u00ffgarbage\u0007<html>\u00fe{"kind":', 'latin1');

function jsonAnswer(status_, text) {
  return { status: status_, contentType: JSON_TYPE, body: text, json: true };
}

function textAnswer(status_, text) {
  return { status: status_, contentType: status.PLAIN_TEXT, body: text, headers: { 'x-content-type-options': 'nosniff' } };
}

const pageNotFound = () => textAnswer(404, status.PAGE_NOT_FOUND);

// The kind and namespace a resource path names, or null: /api/v1/[namespaces/NS/]RESOURCE[/NAME]
// and /apis/GROUP/VERSION/[namespaces/NS/]RESOURCE[/NAME].
function parseResourcePath(path) {
  let parts;
  try {
    parts = path.split('/').map((p) => decodeURIComponent(p));
  } catch {
    return null;
  }
  let group, version, rest;
  if (parts[1] === 'api') [group, version, rest] = ['', parts[2], parts.slice(3)];
  else if (parts[1] === 'apis') [group, version, rest] = [parts[2], parts[3], parts.slice(4)];
  else return null;
  if (version === undefined || version === '') return null;
  if (rest.length >= 3 && rest[0] === 'namespaces') {
    const kind = resources.find(group, version, rest[2]);
    if (!kind || !kind.namespaced || rest.length > 4 || rest[1] === '') return { group, version, kind: null };
    return { group, version, kind, namespace: rest[1], name: rest[3] };
  }
  const kind = rest.length >= 1 ? resources.find(group, version, rest[0]) : undefined;
  if (kind === undefined) return { group, version, kind: undefined, rest };
  if (!kind || rest.length > 2 || (rest.length === 2 && kind.namespaced)) return { group, version, kind: null };
  return { group, version, kind, name: rest[1] };
}

function route(cluster, exchange, path) {
  if (exchange.method !== 'GET') return jsonAnswer(405, status.statusBody(405));
  if (path === '/version') return jsonAnswer(200, goJson(discovery.versionInfo(cluster.scenario.server.gitVersion)));
  if (path === '/api') return jsonAnswer(200, goJson(discovery.apiVersions(hostOf(exchange.headers))));
  if (path === '/apis') return jsonAnswer(200, goJson(discovery.apiGroupList(cluster)));
  const target = parseResourcePath(path);
  if (target === null) return pageNotFound();
  if (target.kind === undefined) {
    if (target.rest.length !== 0) return pageNotFound();
    const list = discovery.apiResourceList(cluster, target.group, target.version);
    return list ? jsonAnswer(200, goJson(list)) : pageNotFound();
  }
  const { kind, namespace, name } = target;
  if (!kind || !cluster.serves(kind) || name === '') return pageNotFound();
  if (name === undefined) {
    const selector = new URL(exchange.url, 'https://simcluster').searchParams.get('labelSelector');
    let requirements = [];
    try {
      requirements = labelSelector.parse(selector ?? '');
    } catch (e) {
      return jsonAnswer(400, status.statusBody(400, e.message, 'BadRequest'));
    }
    return jsonAnswer(200, cluster.listBody(kind, namespace, requirements));
  }
  const body = cluster.objectBody(kind, namespace, name);
  return body === null ? jsonAnswer(404, status.notFoundObject(kind, name)) : jsonAnswer(200, body);
}

function faultAnswer(fault, fixtures, path, user) {
  const code = fault.status ?? 200;
  const retryAfterSeconds = typeof fault.retryAfter === 'number' ? { retryAfterSeconds: fault.retryAfter } : {};
  if (fault.bodyFile !== undefined) {
    const answer = { status: code, contentType: JSON_TYPE, body: fixtures.readBytes(fault.bodyFile) };
    if (!fault.bodyFile.endsWith('.json')) answer.contentType = status.PLAIN_TEXT;
    return answer;
  }
  if (fault.body !== undefined) return { status: code, contentType: status.PLAIN_TEXT, body: fault.body };
  if (fault.bodyBase64 !== undefined) {
    return { status: code, contentType: JSON_TYPE, body: Buffer.from(fault.bodyBase64, 'base64') };
  }
  if (fault.streamBytes !== undefined) return { status: code, contentType: JSON_TYPE, body: Buffer.alloc(0), streamBytes: fault.streamBytes };
  if (fault.message === undefined && fault.reason === undefined && fault.details === undefined) {
    if (code === 429) return textAnswer(429, status.REASONS[429][1] + '\n');
    if (code === 404) return pageNotFound();
    const target = parseResourcePath(path);
    if (code === 403 && target && target.kind) {
      return jsonAnswer(403, status.forbidden(target.kind, target.namespace, target.name, user));
    }
  }
  const details = fault.details || (Object.keys(retryAfterSeconds).length ? retryAfterSeconds : undefined);
  return jsonAnswer(code, status.statusBody(code, fault.message, fault.reason, details));
}

function hostOf(headers) {
  return headers.host || headers[':authority'] || '';
}

class Handler {
  constructor({ cluster, faults, fixtures, log }) {
    this.cluster = cluster;
    // Answers kept by host and URL when the scenario asks for it, so a benchmark times the
    // clients rather than the building and compressing of the same list again.
    this.answers = cluster.scenario.server.cacheAnswers ? new Map() : null;
    this.faults = faults;
    this.fixtures = fixtures;
    this.log = log;
    this.seq = 0;
    this.connections = new WeakMap();
    this.connectionCount = 0;
    // What a benchmark reads: answers sent, and their bytes before and after gzip.
    this.counters = { requests: 0, bodyBytes: 0, sentBytes: 0 };
  }

  connectionId(socket) {
    if (!this.connections.has(socket)) this.connections.set(socket, ++this.connectionCount);
    return this.connections.get(socket);
  }

  handle(exchange) {
    const url = new URL(exchange.url, 'https://simcluster');
    const path = url.pathname;
    const { headers, tlsSocket } = exchange;
    const user = authenticate(headers, tlsSocket, this.cluster.scenario.auth);
    const fault = this.faults.take(path);

    // A request a fault takes is never answered from memory, nor is its answer kept.
    const keep = this.answers !== null && !fault && user !== null;
    const key = `${hostOf(headers)} ${exchange.url}`;
    const cached = keep && this.answers.has(key);
    let answer;
    if (fault && answersItself(fault)) answer = faultAnswer(fault, this.fixtures, path, user || 'system:anonymous');
    else if (user === null) answer = jsonAnswer(401, status.statusBody(401));
    else if (cached) answer = this.answers.get(key);
    else answer = route(this.cluster, exchange, path);
    if (fault) {
      if (fault.contentType !== undefined) answer.contentType = fault.contentType;
      if (fault.garbage) answer.body = GARBAGE;
      if (fault.retryAfter !== undefined) answer.headers = { ...answer.headers, 'retry-after': String(fault.retryAfter) };
      if (fault.headers) answer.headers = { ...answer.headers, ...fault.headers };
    }
    if (answer.json && typeof answer.body === 'string') answer.body = goEscape(resolveRelativeTimes(answer.body));
    answer.body = Buffer.isBuffer(answer.body) ? answer.body : Buffer.from(answer.body, 'utf8');
    const gzip = fault && fault.gzip !== undefined
      ? Boolean(fault.gzip)
      : exchange.wantsGzip(answer.body, this.cluster.scenario.server.gzipThreshold);
    if (keep && !cached) this.answers.set(key, answer);

    this.log.write({
      seq: ++this.seq,
      time: new Date().toISOString(),
      method: exchange.method,
      path,
      query: url.search.replace(/^\?/, ''),
      httpVersion: exchange.httpVersion,
      connection: this.connectionId(tlsSocket),
      host: hostOf(headers),
      sni: tlsSocket.servername || '',
      userAgent: headers['user-agent'] || '',
      accept: headers['accept'] || '',
      acceptEncoding: headers['accept-encoding'] || '',
      authorization: authorizationScheme(headers),
      clientCert: clientCertSubject(tlsSocket),
      user: user || '',
      headerNames: Object.keys(headers).filter((h) => !h.startsWith(':')),
      status: fault && fault.reset ? 0 : answer.status,
      gzip,
      cached,
      fault: fault ? fault.index : null,
    });

    const respond = () => {
      if (fault && fault.reset) return exchange.reset();
      if (answer.status === 401) exchange.closeConnectionAfterAnswer();
      if (answer.streamBytes !== undefined) return exchange.streamMadeUpList(answer, answer.streamBytes);
      const spoil = fault && typeof fault.gzip === 'string' ? fault.gzip : null;
      const sent = exchange.respond(answer, { gzip, spoil, cut: cutOf(fault) });
      this.counters.requests++;
      this.counters.bodyBytes += answer.body.length;
      this.counters.sentBytes += sent;
    };
    const delayMs = (fault && fault.delayMs) || this.cluster.scenario.server.latencyMs;
    if (delayMs) setTimeout(respond, delayMs);
    else respond();
  }
}

module.exports = { Handler };
