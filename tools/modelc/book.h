#pragma once
// The demo data's spell book: an open book lying flat (z up, the spine along
// y at x = 0) whose geometry parts are the pieces the spell book screen
// dresses and picks, in this order:
//   0 the covers; 1-3 the turning leaf's back, 4-6 its front (the spell
//   labels it carries while it turns); 7-9 the right page's labels, 10-12
//   the left page's; 13 the pages; 14 the leaf's sheet (lying on the right
//   page at rest); 15 the closing ribbon; 16 the spell-point label; 17 the
//   next-page and 18 the previous-page arrow; 19-25 the bookmarks on the
//   bones "Bm_J_1" ... "Bm_J_7" (tab 6 ... tab 0, top to bottom).
// A label is a flat quad whose texture reads upright from the reader's side
// (-y); the leaf's back labels read upright once the leaf has turned over.
#include <string>

#include "anim/anim_file.h"

namespace NModelc
{
// The book's skeleton ("book", "leaf" and the seven bookmark bones), its
// skinned meshes (one per part) and one model binding them.
void MakeBookFile(NAnimation::SFileInfo *file);

// The book's animations: "rest" (nothing moves), "forward" (the leaf turns
// from the right page over to the left) and "backward" (from the left to
// the right), lasting duration seconds. False with a message otherwise.
bool MakeBookAnimationFile(const std::string &motion, float duration, NAnimation::SFileInfo *file, std::string *error);
} // namespace NModelc
