/*
 * Keeps a system cursor for a cursor record. SetRecord and GetHandle both go through Load, which
 * looks up the record, checks its file name, reads the image and has the current system cursors
 * make a handle; the holder then owns that handle.
 */
#include "screens/cursor/hw_cursor.h"

#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "platform/path_translate.h"
#include "screens/cameras/camera_records.h"

namespace NUI
{
CHWCursorHolder::~CHWCursorHolder()
{
	// The handle goes back to the cursors that made it, as others may have been installed since.
	if (handle != nullptr && owner != nullptr)
		owner->Destroy(handle);
}

bool IsPlainCursorFileName(const std::string &name)
{
	if (name.empty() || name == "." || name == "..")
		return false;
	return name.find_first_of("/\\:") == std::string::npos;
}

void CHWCursor::SetRecord(int32_t record)
{
	recordNumber = record;
	Load();
}

THWCursorHandle CHWCursor::GetHandle()
{
	if (!holder)
		Load();
	return holder ? holder->GetHandle() : nullptr;
}

void CHWCursor::Load()
{
	const NDb::SUICursor *record = NDb::Get<NDb::SUICursor>(recordNumber);
	if (record == nullptr || record->fileName.empty())
		return;
	// The name comes from data: it may only name a file in the cursor folder.
	const std::string name(record->fileName.c_str());
	if (!IsPlainCursorFileName(name))
		return;
	SCursorImage image;
	std::string error;
	if (!LoadCursorFile(NPlatform::ToSystemPath((std::string(CURSOR_FOLDER) + name).c_str()), &image, &error))
		return;
	ISystemCursors *cursors = GetSystemCursors();
	THWCursorHandle handle = cursors->Create(image);
	if (handle == nullptr)
		return;
	// Reached when every step above has succeeded, so an early return leaves the old holder in
	// place.
	holder = new CHWCursorHolder(handle, cursors);
}

int CHWCursor::Serialize(IBinSaver &saver)
{
	saver.Add(2, &recordNumber);
	return 0;
}
} // namespace NUI

REGISTER_CLASS(NUI::CHWCursor::CLASS_ID, NUI::CHWCursor)
