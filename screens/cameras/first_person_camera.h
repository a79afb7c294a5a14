#pragma once
// A free-flying camera whose eye is its target: keys move it along its view
// and its right-hand axis and turn it, at the editor move speed.
#include "screens/cameras/base_camera.h"

class CFPCamera : public CBaseCamera
{
	OBJECT_BASIC_METHODS(CFPCamera);

public:
	CFPCamera();
	CFPCamera(const CFPCamera &src);

	CVec3 GetForward() override;
	// Without the roll.
	CVec3 GetRight() override;
	CVec3 GetPosition() override { return placement.target; }
	SHMatrix GetViewMatrix() override;
	// It has no floors: always 65535.
	int32_t GetFloor() override { return 65535; }
	void Update(uint32_t now) override;
	void ProcessMessage(const SGameMessage &message, bool keysOnly) override;

	int Serialize(IBinSaver &saver) override;

private:
	NInput::CGMOBinding rotateBinding;
	NInput::CGMOBinding pitchBinding;
};
