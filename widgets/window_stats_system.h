#pragma once
// The statistics window: a diagnostics overlay that shows named values, one
// coloured mark-up line per name ("name: value"), 20 virtual units apart from
// the window's top-left corner down. A later value of the same name replaces
// its line; lines are never removed. The lines are drawn in the order of
// their hash map (buckets in ascending order, each chain from its head), not
// in the order they were first set, and that order changes when the map grows.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "ui/container_records.h"
#include "ui/ml_parser.h"
#include "ui/window.h"

namespace NWidgets
{
// How code publishes a value; reached from the window's IWindow by a cast.
class IStatsSystemWindow
{
public:
	// colour: AARRGGBB, written into the line's colour tag.
	virtual void SetStat(const nstl::wstring &name, const nstl::wstring &value, uint32_t colour) = 0;

protected:
	~IStatsSystemWindow() = default;
};

class CWindowStatsSystem : public NUI::CWindow, public IStatsSystemWindow
{
	OBJECT_BASIC_METHODS(CWindowStatsSystem);

public:
	static constexpr uint32_t CLASS_ID = 0x110AC482;
	static constexpr float LINE_SPACING = 20; // virtual units

	struct SLine
	{
		CObj<NUI::IML> pParser; // shared by clones
		nstl::wstring wszMarkup; // the text last given to the parser
		int32_t nWidth = 0;      // the pixel width it was laid out at
	};
	using TLines = nstl::hash_map<nstl::wstring, SLine>;

	CWindowStatsSystem() = default;

	void SetStat(const nstl::wstring &name, const nstl::wstring &value, uint32_t colour) override;

	void InitByDesc(const NDb::SUIDesc *record) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	const TLines &GetLines() const { return lines; }

	// The lines are not saved: a loaded window starts without them.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SWindowStatsSystemShared> pShared;
	CObj<NDb::SWindowStatsSystem> pInstance;
	TLines lines{10};
};
} // namespace NWidgets
