// SPDX-License-Identifier: MIT
// DOS file names on Linux: matched to entries ignoring the case of a to z, searched in lists.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Resolves `name` component by component to existing directory entries that match it
// ignoring the case of a to z (an exact match first). Components without a match, and
// all after them, stay as written, so a new file is created under the name as given.
std::string ResolveName(std::string_view name);

// True when `name` (resolved) is a regular file, or a link to one. A directory, a FIFO,
// a terminal or any other device counts as not found, so a search goes on past it.
bool IsFileEntry(std::string_view name);

// How many directory listings the lookups that ignore case have made so far. Each
// directory is listed only after an exact lookup failed, and once while it is unchanged.
size_t ListingsMade();

// The program itself created `name` in a directory (its state `before` and `after`): a
// listing of it that was current before is brought up to date instead of being read again.
void NoteCreated(const struct stat& before, const struct stat& after, std::string_view name);

// How names are matched in the directories of a search list.
enum class SearchCase {
  kAnyCase,  // every element: any letter case, as every name the program opens
  // The list is ".;" and PATH: in PATH's directories the name is tried as written, then
  // its base name as written, in capitals, in small letters and capitalised, each with
  // its extension in capitals and in small letters, without listing the directory (a
  // system directory's thousands of entries would cost more than the rest of the start).
  kCommonSpellingsAlongPath,
};

// Tries `name` unchanged, then behind each element of `list` ("/" between them). Elements
// end at ";" or ":"; an empty element is the current directory. Gives the first candidate
// that names a regular file, in the form it was tried (along PATH, in the spelling
// found); empty when there is none. With `accept`, a file it turns down is passed over
// as a directory would be, and the search goes on.
std::string FSearch(std::string_view name, std::string_view list,
                    SearchCase pathCase = SearchCase::kAnyCase,
                    const std::function<bool(const std::string&)>& accept = {});

}  // namespace platform
