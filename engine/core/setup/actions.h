// What the directives do that do more than store a value. For the directive table only.
#pragma once

#include <string>

#include "engine/core/setup/directives.h"

namespace quorvant::actions {

using Line = const KvsDirectiveLine&;

/// The first word of the value; empty when there is none.
std::string_view WordOf(Line line);

/// The value without the white space around it.
std::string_view TextOf(Line line);

/// A file name that does not begin with a slash is relative to the current directory.
std::string FileName(std::string_view name);

/// The line as a message may show it: without its password.
std::string Echo(Line line);

void DbAddr(Line line);
void VarDir(Line line);
void UseRemoteContentType(Line line);
void IspellMode(Line line);
void IspellUsePrefixes(Line line);
void AddType(Line line);
void HttpHeader(Line line);
void AuthBasic(Line line);
void Mime(Line line);
void AliasProg(Line line);
void Alias(Line line);
void Follow(Line line);
void Url(Line line);
void Affix(Line line);
void Spell(Line line);
void Include(Line line);
void StopwordFile(Line line);

void AppendTableNames(Line line, std::string& names, const char* directive);
void Register(Line line, KvsServerFlag kind);
void SetMirrorRoot(Line line, std::string& root, std::string_view fallback);

}  // namespace quorvant::actions
