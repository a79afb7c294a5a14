#pragma once
// Hardware cursors: a cursor record may name a cursor file in the folder
// ".\res\Cursors\"; the hardware cursor loads that file on demand into a
// system cursor, kept alive by a shared holder that destroys it when the
// last reference goes. Only the record number is saved: after a load the
// file is read again on the first GetHandle.
#include <cstdint>
#include <string>

#include "misc/object_base.h"
#include "screens/cursor/system_cursors.h"

namespace NUI
{
class CHWCursorHolder : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CHWCursorHolder);

public:
	CHWCursorHolder() = default;
	// Takes the handle, made by those system cursors.
	CHWCursorHolder(THWCursorHandle cursor, ISystemCursors *madeBy) : handle(cursor), owner(madeBy) {}
	~CHWCursorHolder() override;
	CHWCursorHolder(const CHWCursorHolder &) = delete;
	CHWCursorHolder &operator=(const CHWCursorHolder &) = delete;

	THWCursorHandle GetHandle() const { return handle; }

private:
	THWCursorHandle handle = nullptr;
	ISystemCursors *owner = nullptr;
};

class CHWCursor : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CHWCursor);

public:
	static constexpr uint32_t CLASS_ID = 0x143160;
	// The folder of the cursor files, relative to the working folder.
	static constexpr const char *CURSOR_FOLDER = ".\\res\\Cursors\\";

	CHWCursor() = default;

	// Takes the record number and loads its file.
	void SetRecord(int32_t record);
	int32_t GetRecord() const { return recordNumber; }
	// The loaded cursor; loads it first when none is. Null when no load has
	// succeeded yet.
	THWCursorHandle GetHandle();
	// Loads the record's file; a missing record, an empty or unsafe file name
	// or a file that cannot be read keep the cursor loaded before.
	void Load();
	CHWCursorHolder *GetHolder() const { return holder.GetPtr(); }

	// Chunk 2 the record number.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CHWCursorHolder> holder;
	int32_t recordNumber = 0;
};

// A name of a file directly in the cursor folder: not empty, no folder
// separators or drive, not "." or "..".
bool IsPlainCursorFileName(const std::string &name);
} // namespace NUI
