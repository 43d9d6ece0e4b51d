'use strict';
// Writes an answer the way the Go server frames it: small bodies with Content-Length, larger
// ones streamed (chunked on HTTP/1.1), gzip under the API server's rule.
const crypto = require('node:crypto');
const http2 = require('node:http2');
const zlib = require('node:zlib');

// Go sets Content-Length only for bodies that fit its first buffer: 2 KiB before HTTP/1.1
// switches to chunked, 4 KiB for an HTTP/2 handler's first write.
const GO_LENGTH_LIMIT_H1 = 2048;
const GO_LENGTH_LIMIT_H2 = 4096;
const WRITE_PIECE = 64 * 1024;

// The exact token "gzip" in the comma list; "gzip;q=1" does not count, as in the API server.
function acceptsGzip(headers) {
  return (headers['accept-encoding'] || '').split(',').some((t) => t.trim() === 'gzip');
}

// The raw TCP socket under a TLS socket (the HTTP/2 session's or the HTTP/1.1 request's).
function transportSocket(req) {
  return req.stream ? req.stream.session.socket : req.socket;
}

// Drops the connection with a TCP reset, so the client reads "connection reset by peer".
function resetConnection(req) {
  const tls = transportSocket(req);
  const tcp = tls._parent || tls;
  if (typeof tcp.resetAndDestroy === 'function' && tcp._handle) tcp.resetAndDestroy();
  else tls.destroy();
}

// Whether the API server would compress this body for this request.
function wantsGzip(req, body, threshold) {
  return body.length > threshold && acceptsGzip(req.headers);
}

// answer: {status, contentType, body (Buffer), headers}. truncateAt: bytes of the (possibly
// compressed) body to send before the connection or stream is cut.
function send(req, res, answer, { gzip, truncateAt }) {
  let body = answer.body;
  const headers = {
    'audit-id': crypto.randomUUID(),
    'cache-control': 'no-cache, private',
    ...(answer.contentType != null ? { 'content-type': answer.contentType } : {}),
    ...answer.headers,
  };
  if (gzip) {
    body = zlib.gzipSync(body, { level: 1 });
    headers['content-encoding'] = 'gzip';
    headers['vary'] = 'Accept-Encoding';
  }
  const h2 = Boolean(req.stream);
  if (truncateAt !== undefined) {
    if (!h2) headers['content-length'] = body.length;
    res.writeHead(answer.status, headers);
    res.write(body.subarray(0, truncateAt), () => {
      if (h2) req.stream.close(http2.constants.NGHTTP2_INTERNAL_ERROR);
      else transportSocket(req).destroy();
    });
    return;
  }
  if (body.length <= (h2 ? GO_LENGTH_LIMIT_H2 : GO_LENGTH_LIMIT_H1)) headers['content-length'] = body.length;
  res.writeHead(answer.status, headers);
  for (let at = 0; at < body.length; at += WRITE_PIECE) res.write(body.subarray(at, at + WRITE_PIECE));
  res.end();
}

module.exports = { send, resetConnection, wantsGzip };
