// What the screen base takes from its camera: the projection of the frame
// (updated with the screen time first) and the placement the camera readout
// shows; without a camera, the fixed perspective and no readout.
#include <gtest/gtest.h>

#include <string>

#include "main/game_messages.h"
#include "screens/base/base_screen.h"

namespace
{
// A camera that answers fixed values and remembers what the screen told it.
class CFixedCamera : public ICamera
{
	OBJECT_NOCOPY_METHODS(CFixedCamera);

public:
	CVec3 GetForward() override { return CVec3(0, 1, 0); }
	CVec3 GetRight() override { return CVec3(1, 0, 0); }
	CVec3 GetPosition() override { return CVec3(3, -20, 25); }
	SHMatrix GetViewMatrix() override
	{
		// A pure translation, so the y of -20 that the test reads back from request.camera can
		// only have come through this matrix.
		return SHMatrix::Translation(CVec3(3, -20, 25));
	}
	// Points into the placement member, so a target written there, directly or through
	// SetPlacement, shows at the next call; the pointer stays the camera's.
	const CVec3 *GetTarget() override { return &placement.target; }
	void SetupProjection(CTransformStack *, const CVec2 &) override {}
	float GetFOV() override { return placement.fov; }
	void SetFOV(float fov) override { placement.fov = fov; }
	void SetNearFar(float, float) override {}
	// Both differ from the 0.1 and 100 expected without a camera, so the test can tell which
	// source filled the request.
	void GetNearFar(float *nearZ, float *farZ) override { *nearZ = 2, *farZ = 750; }
	void SetProjCenter(const CVec2 &centre) override { projCentre = centre; }
	CVec2 GetProjCenter() override { return projCentre; }
	int32_t GetFloor() override { return 0; }
	void SetFloor(int32_t) override {}
	void SetFloorRange(int32_t, int32_t) override {}
	void GetFloorRange(int32_t *lowest, int32_t *highest) override { *lowest = *highest = 0; }
	const SCameraPlacement *GetPlacement() override { return &placement; }
	void SetPlacement(const SCameraPlacement &value, bool) override { placement = value; }
	const SCameraLimits &GetLimits() override { return limits; }
	void SetLimits(const SCameraLimits &) override {}
	const SCameraLimits &GetSoftLimits() override { return limits; }
	void SetSoftLimits(const SCameraLimits &) override {}
	const SCameraBounds &GetBounds() override { return bounds; }
	void SetBounds(const SCameraBounds &) override {}
	void AddImpulse(const CVec3 &, float) override {}
	void SetFollowSource(TCameraFollowNode *, bool) override {}
	bool IsFollowing() override { return false; }
	void SetSurface(ICameraSurface *) override {}
	void Lock() override {}
	void Unlock() override {}
	bool IsLocked() override { return false; }
	void PushController(ICameraController *, bool) override {}
	void PopController() override {}
	void RestorePlacement() override {}
	// Keeps the time only and leaves the placement alone, so the readout still shows exactly the
	// values the test put in.
	void Update(uint32_t now) override { updatedAt = now; }
	void ProcessMessage(const SGameMessage &, bool) override {}

	// Public, so that the test can fill the placement and read the recorded values without going
	// through the interface.
	SCameraPlacement placement;
	SCameraLimits limits;
	SCameraBounds bounds;
	CVec2 projCentre;
	uint32_t updatedAt = 0;
};

class CPlainScreen : public NUI::CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CPlainScreen);
};

TEST(CameraUse, ProjectionAndReadoutComeFromTheCamera)
{
	CObj<CPlainScreen> screen = new CPlainScreen();
	NGScene::SDrawRequest request;
	// No camera is set yet, so this call has to fill the request from the fixed perspective: 90
	// degrees, near 0.1 and far 100.
	screen->UpdateCamera(&request, CVec2(0, 0));
	EXPECT_EQ(request.fovDegrees, 90.0f);
	EXPECT_FLOAT_EQ(request.nearZ, 0.1f);
	EXPECT_EQ(request.farZ, 100.0f);
	EXPECT_TRUE(screen->GetCameraText().empty());

	CObj<CFixedCamera> camera = new CFixedCamera();
	camera->placement.distance = 40;
	camera->placement.pitch = -0.5f;
	camera->placement.fov = 35;
	camera->placement.target = CVec3(12, 8, 1.5f);
	screen->SetCamera(camera);
	// The idle message carries the clock. It has to be processed before UpdateCamera, since the
	// 2500 expected in updatedAt is the time it brings to the screen.
	SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
	tick.time = 2500;
	screen->ProcessMessage(tick);
	// The same request is used again, so the values left by the call without a camera must all be
	// replaced for the checks below to hold.
	screen->UpdateCamera(&request, CVec2(0.25f, -0.5f));
	EXPECT_EQ(camera->updatedAt, 2500u);
	EXPECT_EQ(camera->projCentre.x, 0.25f);
	EXPECT_EQ(camera->projCentre.y, -0.5f);
	EXPECT_EQ(request.fovDegrees, 35.0f);
	EXPECT_EQ(request.nearZ, 2.0f);
	EXPECT_EQ(request.farZ, 750.0f);
	EXPECT_EQ(request.camera.GetTranslation().y, -20.0f);
	const nstl::wstring text = screen->GetCameraText();
	// The pitch is stored in radians and shown in degrees: -0.5 * 180 / pi = -28.65, printed as
	// -28.6. Yaw and roll are not set above, so their 0.0 rests on the defaults of
	// SCameraPlacement.
	EXPECT_EQ(std::u16string(text.c_str(), text.size()),
		u"<font face=Courier size=16><left>Rod = 40.0<br>Pitch = -28.6<br>Yaw = 0.0<br>Roll = 0.0<br>FOV = 35.0<br>"
		u"x = 12.0<br>y = 8.0<br>z = 1.5");
}
} // namespace
