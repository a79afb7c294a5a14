#pragma once
// For tests that remove or change a console variable other code of the
// program registered: keeps its record and puts it back as it was when it
// ends (removes it again when there was none), so the tests that run next
// in the same program find it as they would alone.
#include <string>

#include "console/console_registry.h"

namespace NKeptConsoleVarTest
{
class CKeptVar
{
public:
	explicit CKeptVar(const char *varName) : name(varName)
	{
		CObj<NGlobal::CRecordsMap> records = NGlobal::GetRecordsMap();
		auto found = records->records.find(name.c_str());
		existed = found != records->records.end();
		if (existed)
			record = found->second;
	}
	~CKeptVar()
	{
		CObj<NGlobal::CRecordsMap> records = NGlobal::GetRecordsMap();
		records->records.erase(name.c_str());
		if (existed)
			records->records.insert(name.c_str(), record);
	}
	CKeptVar(const CKeptVar &) = delete;
	CKeptVar &operator=(const CKeptVar &) = delete;

private:
	std::string name;
	bool existed = false;
	NGlobal::SRecord record;
};
} // namespace NKeptConsoleVarTest
