#pragma once
// The demo data's description of its models, one line each (a '#' starts a
// comment):
//   box N SX SY SZ                  -> Geometries/N, AIGeometries/N
//   cylinder N RADIUS HEIGHT SEGMENTS -> Geometries/N, AIGeometries/N
//   sphere N RADIUS RINGS SEGMENTS  -> Geometries/N, AIGeometries/N
//   cone N RADIUS HEIGHT SEGMENTS   -> Geometries/N, AIGeometries/N
//   parts N (SHAPE A B C X Y Z)...  -> Geometries/N, AIGeometries/N: one part per
//                                      shape (box, cylinder, sphere or cone with its
//                                      three sizes), standing at offset X Y Z
//   grid N COLUMNS ROWS CELL LINE X Y Z -> Geometries/N: the flat
//                                      lines of a grid of square cells, its outer
//                                      corner at X Y Z
//   hexgrid N COLUMNS ROWS WIDTH LINE X Y Z -> Geometries/N: the flat lines
//                                      of a grid of hexagonal cells in rows
//                                      (odd rows shifted half a cell), the
//                                      centre of its first cell at X Y Z
//   figure N KIND [X Y Z]           -> Geometries/N, Skeletons/N, AIGeometries/N,
//                                      standing at X Y Z (default the origin)
//   parted_figure N KIND [X Y Z]    -> the same with each bone's piece a part of its own
//   book N                          -> Geometries/N, Skeletons/N (the spell book)
//   animation N KIND MOTION SECONDS -> Animations/N (KIND a figure or "book")
// N is the record number the demo records give the geometry, skeleton or
// animation. Shapes stand on the ground (z = 0), centred on x and y.
#include <string>
#include <vector>

#include "anim/anim_file.h"

namespace NModelc
{
struct SDemoFile
{
	std::string path; // relative: "Geometries/17001"
	NAnimation::SFileInfo info;
};

// Every file the description makes, in line order; false with "line N: ..."
// for the first line it cannot use.
bool BuildDemoFiles(const std::string &description, std::vector<SDemoFile> *files, std::string *error);
} // namespace NModelc
