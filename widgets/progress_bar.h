#pragma once
// Progress bars: one position between 0 and 1 shown as a filled part followed
// by an empty part, and a list of values shown either as one bar whose look
// depends on its value or as a row of cells, each with the look its value
// picks. The looks are window parts (backgrounds) made from the records.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "ui/container_records.h"
#include "ui/window.h"

namespace NWidgets
{
class IProgressBar
{
public:
	virtual ~IProgressBar() = default;
	// Clamped to 0..1.
	virtual void SetPosition(float position) = 0;
	virtual float GetPosition() const = 0;
};

class IMultiTextureProgressBar
{
public:
	virtual ~IMultiTextureProgressBar() = default;
	virtual bool IsSingleValue() const = 0;
	virtual void GetValues(nstl::vector<float> *values) const = 0;
	// Takes effect at the next draw.
	virtual void SetValues(const nstl::vector<float> &values, bool singleValue) = 0;
};

class CWindowProgressBar : public NUI::CWindow, public IProgressBar
{
	OBJECT_BASIC_METHODS(CWindowProgressBar);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B88;

	void SetPosition(float position) override;
	float GetPosition() const override { return pInstance ? pInstance->fPosition : 0; }

	void InitByDesc(const NDb::SUIDesc *record) override;
	void Reposition(const CTRect<float> &parentRect) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	NUI::IWindowPart *GetFilledPart() const { return pFilled.GetPtr(); }
	NUI::IWindowPart *GetEmptyPart() const { return pEmpty.GetPtr(); }
	// Sizes the parts were last given, in virtual units.
	float GetFilledWidth() const { return fFilledWidth; }
	float GetEmptyWidth() const { return fEmptyWidth; }

	int Serialize(IBinSaver &saver) override;

private:
	CObj<NUI::IWindowPart> pFilled;
	CObj<NUI::IWindowPart> pEmpty;
	CObj<NDb::SWindowProgressBar> pInstance;
	NDb::CRecordRef<NDb::SWindowProgressBarShared> pShared;
	float fFilledWidth = 0;
	float fEmptyWidth = 0;
};

class CWindowMultiTextureProgressBar : public NUI::CWindow, public IMultiTextureProgressBar
{
	OBJECT_BASIC_METHODS(CWindowMultiTextureProgressBar);

public:
	static constexpr uint32_t CLASS_ID = 0x170A53C0;

	bool IsSingleValue() const override { return pInstance && pInstance->bSingleValue != 0; }
	void GetValues(nstl::vector<float> *values) const override;
	void SetValues(const nstl::vector<float> &values, bool singleValue) override;

	void InitByDesc(const NDb::SUIDesc *record) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	// The index of the part that shows value v: the first entry whose
	// threshold is not below v, the last one past them all; -1 without parts.
	int32_t FindPart(float value) const;
	int32_t GetPartCount() const { return static_cast<int32_t>(parts.size()); }
	NUI::IWindowPart *GetPart(int32_t index) const;

	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CObj<NUI::IWindowPart>> parts;
	CObj<NDb::SWindowMultiTextureProgressBar> pInstance;
	NDb::CRecordRef<NDb::SWindowMultiTextureProgressBarShared> pShared;
};
} // namespace NWidgets
