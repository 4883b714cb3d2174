// DOS file names on Linux: matched to entries ignoring the case of a to z, searched in lists.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Resolves `name` component by component to existing directory entries that match it
// ignoring the case of a to z (an exact match first). Components without a match, and
// all after them, stay as written, so a new file is created under the name as given.
std::string ResolveName(std::string_view name);

// True when `name` (resolved) exists and is not a directory.
bool IsFileEntry(std::string_view name);

// How names are matched in the directories of a search list.
enum class SearchCase {
  kAnyCase,  // every element: any letter case, as every name the program opens
  // The list is ".;" and PATH: in PATH's directories the name is tried as written, in
  // capitals, in small letters and capitalised, without listing the directory (a system
  // directory's thousands of entries would cost more than the rest of the start).
  kCommonSpellingsAlongPath,
};

// Tries `name` unchanged, then behind each element of `list` ("/" between them). Elements
// end at ";" or ":"; an empty element is the current directory. Gives the first candidate
// that names an existing entry which is not a directory, in the form it was tried (along
// PATH, in the spelling found); empty when there is none.
std::string FSearch(std::string_view name, std::string_view list,
                    SearchCase pathCase = SearchCase::kAnyCase);

}  // namespace platform
