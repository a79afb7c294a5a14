#pragma once
// The classes of the world model that saved games, replays and record files
// store by class id. Each class registers itself next to its definition; this
// unit keeps every one of them linked into a program that loads a game:
//
//     LINK_REGISTRATION_UNIT(WorldModelClasses)
//
// Classes of later parts of the world (towns, map objects, combat, render
// objects, cut-scenes, the computer player) register with their own code.
#include <cstdint>
#include <span>
#include <typeinfo>

namespace NWorld
{
struct SWorldClass
{
	uint32_t classId;
	const std::type_info *type;
	const char *name;
};

// Every registered world-model class with the id the file formats give it.
std::span<const SWorldClass> GetWorldModelClasses();
} // namespace NWorld
