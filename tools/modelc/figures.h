#pragma once
// Jointed procedural figures of the demo data, with their skeletons and
// animations:
// - "figure": a standing figure on bones "Bm_J_1" (pelvis) ... "Bm_J_7",
//   a hand bone "Effect1" and a "camera" bone looking at it;
// - "banner": a pole on bone "pole" with a flag on bone "flag";
// - "camera": a cut-scene's camera rig, the bone "camera" on a root;
// - "marker": the arena's pointer over the active unit, on bone "marker";
// - the creatures' kinds of creature_figures.h, whose trim is a second mesh
//   ("<kind>_trim").
// Each figure's mesh leans wholly on one bone per body part.
#include <string>

#include "anim/anim_file.h"

namespace NModelc
{
// The file of a figure: its skeleton, its skinned mesh (named after the
// figure, which names its transparency track) and one model binding both,
// its root bones moved by place. With partPerBone each bone's piece is a mesh
// (a part) of its own, named after the figure and the bone's number. False
// for an unknown kind.
bool MakeFigureFile(const std::string &kind, NAnimation::SFileInfo *file, std::string *error, const CVec3 &place = CVec3(0, 0, 0),
	bool partPerBone = false);

// The file of one animation of a figure: "idle00", "move", "attack" or
// "death" (the figure), "wave" (the banner), "flight" and "subtitles"
// (the camera), "spin" (the marker), or a creature's motion (creature_figures.h). The animation runs for duration seconds; false with a
// message for an unknown figure or motion.
bool MakeFigureAnimationFile(const std::string &kind, const std::string &motion, float duration, NAnimation::SFileInfo *file, std::string *error);
} // namespace NModelc
