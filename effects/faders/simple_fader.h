#pragma once
// Faders: value nodes whose value is a visibility factor from 0 to 1. The
// render world and the render commands give one to the objects they build;
// the object fader (object_fader.h) carries it onto the parts.
//
// The simple fader is 1.0 until started with a time node in a timed mode:
// then it fades out as e^(-t/tau) or in as 1 - e^(-t/tau) from its start
// time, snaps to its end once within 1 % of it and stops asking for updates.
// FadeOut forces 0 at the next refresh; FadeIn lifts that again.
#include <cstdint>

#include "effects/faders/fade_value.h"
#include "fileio/value_nodes.h"

namespace NGScene
{
class IFader : public CFuncBase<float>
{
public:
	// Holds the time node and starts the timed fade at its current time.
	virtual void Start(CFuncBase<uint32_t> *time) = 0;
	virtual void FadeIn() = 0;
	virtual bool FadeOut() = 0;
	// The world object the fader belongs to.
	virtual CObjectBase *GetObject() const = 0;
};

class CSimpleFader : public IFader
{
	OBJECT_BASIC_METHODS(CSimpleFader);

public:
	enum EMode : int32_t
	{
		MODE_NONE = 0,
		MODE_FADE_OUT = 1,
		MODE_FADE_IN = 2,
	};

	CSimpleFader();
	CSimpleFader(int32_t mode, CObjectBase *object);
	// timeConstant in units of 1024 ms, raised to at least 0.001.
	CSimpleFader(int32_t mode, uint32_t startTime, float timeConstant, CObjectBase *object);
	// Value 1.0, fade times 1.0, no timed fade, no time node, no object.
	static CSimpleFader *Create();

	bool NeedUpdate() override { return active != 0; }
	void Recalc() override;
	void Start(CFuncBase<uint32_t> *time) override;
	void FadeIn() override;
	bool FadeOut() override;
	CObjectBase *GetObject() const override { return object.GetPtr(); }

	CFuncBase<uint32_t> *GetTimeNode() const { return time.GetPtr(); }
	int32_t GetMode() const { return mode; }
	uint32_t GetStartTime() const { return startTime; }
	const SFadeValue &GetFade() const { return fade; }
	bool IsForcedOff() const { return forcedOff != 0; }
	bool IsActive() const { return active != 0; }
	// 2 time node, 3 fade, 4 forced off, 5 active, 6 mode, 7 start time.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CFuncBase<uint32_t>> time;
	int timeVersion = 0;
	SFadeValue fade;
	uint8_t forcedOff = 0;
	uint8_t active = 1;
	int32_t mode = MODE_NONE;
	uint32_t startTime = 0;
	CPtr<CObjectBase> object;
};

// The fade part of a render command.
struct SFaderSettings
{
	CObjectBase *object = nullptr;
	uint8_t fade = 0;
	uint8_t fadeOut = 0;
	uint32_t startTime = 0;
	// Units of 1024 ms: the fade is within 1 % of its end after this long.
	float duration = 0;
};
CSimpleFader *CreateFaderFromSettings(const SFaderSettings &settings);
} // namespace NGScene
