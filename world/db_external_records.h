#pragma once
// Records of the presentation and arena code that the game-data records name:
// textures, models, animation sets, effects, sounds, characters, arena
// descriptions and arena buildings. Here they carry only their class ids, so
// that typed references to them resolve (or read as null for a record of
// another class) and record sources may name them; their fields belong to the
// scene, sound and arena code, which fills these classes in when it comes.
#include "fileio/resource_db.h"

namespace NDb
{
struct STexture : public CResource
{
	DB_RECORD_METHODS(STexture, 0x12069B8E);
};

struct SModel : public CResource
{
	DB_RECORD_METHODS(SModel, 0x12069B88);
};

struct SAnimSet : public CResource
{
	DB_RECORD_METHODS(SAnimSet, 0x500CEC40);
};

struct SEffect : public CResource
{
	DB_RECORD_METHODS(SEffect, 0x12069B83);
};

struct SSound : public CResource
{
	DB_RECORD_METHODS(SSound, 0x4E118380);
};

// Models and animation sets of a creature or a hero.
struct SCharacter : public CResource
{
	DB_RECORD_METHODS(SCharacter, 0x16122B80);
};

// The combat arena of battles at one town type; its record number is the town type id.
struct SArenaDesc : public CResource
{
	DB_RECORD_METHODS(SArenaDesc, 0x500BDBC3);
};

// A town building standing on the combat arena.
struct SArenaBuilding : public CResource
{
	DB_RECORD_METHODS(SArenaBuilding, 0xB4607170);
};
} // namespace NDb
