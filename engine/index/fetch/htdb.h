// htdb: URLs, which name documents that live in SQL tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

/// The text between slash number `n` of `path` and the next. 0 is what stands before the first; a component
/// beyond the end is empty.
std::string_view KvsPathComponent(std::string_view path, size_t n);

/// `pattern` with each "$N" replaced by that component of `path`, quoted for the inside of a literal: the
/// quotes around it are the template's to write. A backslash makes the next character ordinary.
std::string KvsExpandHtdbTemplate(KvsDbType db_type, std::string_view pattern, std::string_view path);

/// Answers in the worker's document buffer. Without a file name: a page of links to the first column of the
/// rows of `list_template`. With one: the first column of the only row of `document_template`, which is a
/// whole answer, or else 404. The length of the answer; 0 with the handle's error flag set when the statement
/// failed.
int KvsFetchHtdb(KvsWorker& worker, std::string_view path, std::string_view filename,
                 std::string_view list_template, std::string_view document_template);

}  // namespace quorvant
