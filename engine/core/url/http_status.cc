/*
 * Translates a numeric status into a fixed English text by walking a small constant table.
 */
#include "engine/core/url/http_status.h"

namespace quorvant {
namespace {

struct Status {
  int code;
  const char* text;
};

// The rows need no order for the lookup, but of two rows with the same code only the first would
// be found. The texts are literals, so a returned pointer stays valid for the whole run and must
// not be freed.
constexpr Status kStatuses[] = {
    {0, "Not indexed yet"},
    {200, "OK"},
    {206, "Partial OK"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Moved Temporarily"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy (proxy redirect)"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "Protocol Version Not Supported"},
};

}  // namespace

const char* KvsHttpStatusText(int code) {
  for (const Status& status : kStatuses) {
    if (status.code == code) return status.text;
  }
  // Codes without a row, such as 201 or 307, end here.
  return "Unknown status";
}

}  // namespace quorvant
