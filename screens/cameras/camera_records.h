#pragma once
// The database records of the screens' cameras and cursor: one cinematic
// camera shot, the rules that choose a shot for a combat event, and one
// mouse-cursor picture. Read-only once loaded.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/records/surface_records.h"
#include "world/records/db_creature.h"
#include "world/records/db_spell.h"

namespace NDb
{
// How a shot's position is anchored.
enum ECameraAnchor : int32_t
{
	CAMERA_ANCHOR_ABSOLUTE = 0,
	CAMERA_ANCHOR_UNIT = 1,
	CAMERA_ANCHOR_EVENT_POINT = 2,
};

struct SCamera : public CResource
{
	DB_RECORD_METHODS(SCamera, 0xB4513180);

public:
	// The eye offset, y up.
	CVec3 position;
	// Degrees about X, Y and Z.
	CVec3 rotation;
	// Kept with the record; nothing reads it.
	int32_t reserved = 0;
	// Degrees.
	float fov = 0;
	int32_t anchor = CAMERA_ANCHOR_ABSOLUTE;

	// Chunks 5 reserved, 6 rotation, 7 position, 8 field of view, 11 anchor.
	int Serialize(IBinSaver &saver) override;
};

// Matches when the acting unit's cell lies in the rectangle, edges included.
struct SCameraAreaRule
{
	CRecordRef<SCamera> camera;
	// xmin, ymin, xmax, ymax.
	CVec4 area;

	// Chunk 1 camera, 2 the rectangle.
	int Serialize(IBinSaver &saver);
};

// Matches when the direction from the unit to the event point lies strictly
// between the two angles (degrees).
struct SCameraAngleRule
{
	CRecordRef<SCamera> camera;
	CVec2 range;

	// Chunk 1 camera, 2 minimum and maximum.
	int Serialize(IBinSaver &saver);
};

// Matches an event key and, when set, the unit's creature and the spell.
struct SCameraUnitRule
{
	CRecordRef<SCreature> creature;
	CRecordRef<SSpell> spell;
	CRecordRef<SCamera> camera;
	int32_t eventKey = 0;

	// Chunk 1 spell, 2 creature, 3 camera, 4 event key.
	int Serialize(IBinSaver &saver);
};

struct SCamerasSet : public CResource
{
	DB_RECORD_METHODS(SCamerasSet, 0xB4617190);

public:
	// When no rule matches; may be null.
	CRecordRef<SCamera> defaultCamera;
	nstl::vector<SCameraAreaRule> areaRules;
	nstl::vector<SCameraAngleRule> angleRules;
	nstl::vector<SCameraUnitRule> unitRules;

	// Chunks 2 default camera, 3 angle rules, 4 area rules, 5 unit rules.
	int Serialize(IBinSaver &saver) override;
};

struct SUICursor : public CResource
{
	DB_RECORD_METHODS(SUICursor, 0x12069BC0);

public:
	CRecordRef<STexture> image;
	// Kept with the record; the cursors do not read it.
	CRecordRef<STexture> secondImage;
	// The point of the picture at the mouse position; whole pixels are taken
	// toward zero.
	CVec2 hotSpot;
	// Kept with the record; the cursors do not read it.
	CVec2 secondPair;
	// A system cursor file under the cursor folder; empty for none.
	nstl::string fileName;

	// Chunks 1 image, 2 second pair, 3 file name, 4 second image, 5 hot spot.
	int Serialize(IBinSaver &saver) override;
	int32_t GetHotSpotX() const { return static_cast<int32_t>(hotSpot.x); }
	int32_t GetHotSpotY() const { return static_cast<int32_t>(hotSpot.y); }
};
} // namespace NDb
