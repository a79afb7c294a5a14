#pragma once
// What the owners of object lists put into them: one entry per shown object,
// with the pictures and texts the item windows show for it. Copying an entry
// takes its own references to the object and the records.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "scene/records/surface_records.h"

namespace NWidgets
{
// A hero or a town of the hero and town lists.
struct SObjectListEntry
{
	CPtr<CObjectBase> object;
	NDb::CRecordRef<NDb::STexture> largePicture;
	NDb::CRecordRef<NDb::STexture> smallPicture;
	// Source rectangles of the pictures; carried for the owner only.
	CTRect<float> largeRect;
	CTRect<float> smallRect;
	// Texture record number of the outline filter of the picture boxes.
	int32_t outlineFilter = 1200;
	nstl::wstring text; // tooltip

	// Chunks 2 object, 3 and 4 the pictures, 5 and 6 the rectangles, 7 filter, 8 text.
	int Serialize(IBinSaver &saver);
};

struct SArtifactListEntry
{
	CObj<CObjectBase> object; // an artifact
	NDb::CRecordRef<NDb::STexture> picture;
	CTRect<float> rect;
	nstl::wstring text; // tooltip

	// Chunks 2 object, 3 picture, 4 rectangle, 5 text.
	int Serialize(IBinSaver &saver);
};

struct STextListEntry
{
	CObj<CObjectBase> object; // may be null
	nstl::wstring text;       // mark-up

	// Chunks 2 object, 3 text.
	int Serialize(IBinSaver &saver);
};

struct SCreatureListEntry
{
	CObj<CObjectBase> object; // a creature stack
	int32_t tag = 0;          // the owner's own number
	nstl::wstring text;       // tooltip

	// Chunks 2 object, 3 tag, 4 text.
	int Serialize(IBinSaver &saver);
};

// The entry of the town-hero list: only the hero.
struct STownHeroEntry
{
	CObj<CObjectBase> object;

	// Chunk 2 the object.
	int Serialize(IBinSaver &saver);
};
} // namespace NWidgets
