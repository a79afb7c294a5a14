/*
 * Saves and loads the entries of the object lists, each field under its own chunk number, with the
 * same code for both directions.
 */
#include "widgets/object_lists/object_list_entries.h"

namespace NWidgets
{
namespace
{
// The four floats travel as one chunk through a local array. When writing, the array already holds
// the rectangle; when reading, the chunk replaces its values, which are then copied back.
void AddRect(IBinSaver &saver, uint8_t id, CTRect<float> *rect)
{
	float values[4] = {rect->left, rect->top, rect->right, rect->bottom};
	saver.DataChunk(id, values, sizeof(values), 1);
	if (saver.IsReading())
		*rect = CTRect<float>(values[0], values[1], values[2], values[3]);
}
} // namespace

int SObjectListEntry::Serialize(IBinSaver &saver)
{
	// Saved with AddPtr because this entry holds a CPtr; the other entries hold a CObj and use
	// AddObj.
	saver.AddPtr(2, &object);
	saver.AddRecordRef(3, &largePicture);
	saver.AddRecordRef(4, &smallPicture);
	AddRect(saver, 5, &largeRect);
	AddRect(saver, 6, &smallRect);
	saver.Add(7, &outlineFilter);
	saver.AddWString(8, &text);
	return 0;
}

int SArtifactListEntry::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &object);
	saver.AddRecordRef(3, &picture);
	AddRect(saver, 4, &rect);
	saver.AddWString(5, &text);
	return 0;
}

int STextListEntry::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &object);
	saver.AddWString(3, &text);
	return 0;
}

int SCreatureListEntry::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &object);
	saver.Add(3, &tag);
	saver.AddWString(4, &text);
	return 0;
}

int STownHeroEntry::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &object);
	return 0;
}
} // namespace NWidgets
