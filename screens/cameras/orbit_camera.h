#pragma once
// The orbit camera of the town, fort, hero and main-menu screens: input moves
// the placement directly, scaled by the editor speed settings, with moves in
// proportion to the distance so that the view crosses the same share of the
// screen however far out it is.
#include "screens/cameras/base_camera.h"

class CMayaCamera : public CBaseCamera
{
	OBJECT_BASIC_METHODS(CMayaCamera);

public:
	CMayaCamera() : CMayaCamera(1.0f) {}
	explicit CMayaCamera(float scaleValue);
	CMayaCamera(const CMayaCamera &src);

	CVec3 GetForward() override;
	CVec3 GetRight() override;
	CVec3 GetPosition() override;
	SHMatrix GetViewMatrix() override;
	void Update(uint32_t now) override;
	void ProcessMessage(const SGameMessage &message, bool keysOnly) override;

	int Serialize(IBinSaver &saver) override;

	float GetScale() const { return scale; }

private:
	NInput::CGMOBinding rollBinding;
	// Given by the creator and kept in saves; the motion does not use it.
	float scale = 1.0f;
};
