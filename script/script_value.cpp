/*
 * Supplies the shared nil, the names of type tags, and value equality by way of KeysEqual.
 */
#include "script/script_value.h"

#include "script/script_table.h"

namespace NScript
{
const TObject NilObject = {LUA_TNIL, 0, {0.0}};

const char *TypeName(int32_t type)
{
	static const char *const names[] = {"userdata", "nil", "number", "string", "table", "function"};
	// Tags such as -1 or 6 would index outside the six names.
	if (type >= 0 && type < NUM_BASIC_TAGS)
		return names[type];
	return "no value";
}

bool ValuesEqual(const TObject *a, const TObject *b)
{
	return KeysEqual(a, b);
}
} // namespace NScript
