// The names of the statuses that a URL can have.
#pragma once

namespace quorvant {

/// The statuses that the engine itself gives or looks for.
enum KvsHttpStatus : int {
  kHttpMovedPermanently = 301,
  kHttpNotModified = 304,
  kHttpUnauthorized = 401,
  kHttpForbidden = 403,
  kHttpNotFound = 404,
  kHttpProxyAuthenticationRequired = 407,
  kHttpUnsupportedMediaType = 415,
  kHttpServerError = 500,
  kHttpServiceUnavailable = 503,
  kHttpGatewayTimeout = 504,
  kHttpVersionNotSupported = 505,
};

/// The reason text of an HTTP status, or of 0, the status of a URL that has not been visited. Never null.
const char* KvsHttpStatusText(int code);

}  // namespace quorvant
