// The buffered side of the input layer, driven through the fake device queue:
// bounded buffers report an overflow once, sequence numbers order items across
// devices, and foreground devices lose their acquisition with the window.
#include "platform/input/fake_input.h"

#include <gtest/gtest.h>

using namespace NPlatform;

// Exercises CInputDataBuffer alone, then whole devices made by CFakeInputSystem, which the tests
// feed by hand. A buffer of 3 given offsets 0 to 4 keeps 0, 1 and 2 and drops the newer two; the
// read that reports this also empties it. Devices need a buffer size and cooperative level before
// Acquire, and only then do button changes become readable items.
TEST(InputDataBuffer, OverflowKeepsTheOldestAndIsReportedOnce)
{
	CInputDataBuffer buffer(3);
	for (uint32_t i = 0; i < 5; ++i)
		buffer.Add(SInputObjectDatum{i, i * 10, 0, i + 1, 0});
	SInputObjectDatum items[8];
	uint32_t count = 8;
	EXPECT_EQ(IR_BUFFER_OVERFLOW, buffer.Read(items, count));
	ASSERT_EQ(3u, count);
	EXPECT_EQ(0u, items[0].offset);
	EXPECT_EQ(2u, items[2].offset);
	count = 8;
	EXPECT_EQ(IR_OK, buffer.Read(items, count));
	EXPECT_EQ(0u, count);
}

TEST(InputDataBuffer, PartialReadLeavesTheRest)
{
	CInputDataBuffer buffer(1024);
	for (uint32_t i = 0; i < 1024; ++i)
		buffer.Add(SInputObjectDatum{i, 0, 0, i, 0});
	EXPECT_FALSE(buffer.HasOverflowed());
	SInputObjectDatum items[1000];
	uint32_t count = 1000;
	EXPECT_EQ(IR_OK, buffer.Read(items, count));
	EXPECT_EQ(1000u, count);
	EXPECT_EQ(24u, buffer.GetSize());
	// The first read took 1000 of 1024 items; adding one to the 24 left must give 25, so space
	// freed by reading is usable again.
	buffer.Add(SInputObjectDatum{});
	EXPECT_EQ(25u, buffer.GetSize());
}

TEST(FakeInput, SequenceNumbersRunAcrossDevices)
{
	CFakeInputSystem system;
	auto keyboard = system.AddKeyboard();
	auto mouse = system.AddMouse();
	for (auto device : {keyboard, mouse})
	{
		ASSERT_EQ(IR_OK, device->SetBufferSize(16));
		ASSERT_EQ(IR_OK, device->SetCooperativeLevel(nullptr, ICL_NON_EXCLUSIVE | ICL_FOREGROUND));
		ASSERT_EQ(IR_OK, device->Acquire());
	}
	// One counter numbers the changes of both devices: the keyboard gets 1 and 3, the mouse 2.
	keyboard->SetButton(30, true, 5);
	mouse->Push(MOUSE_OFFSET_X, 7, 6);
	keyboard->SetButton(30, false, 7);
	SInputObjectDatum items[4];
	uint32_t count = 4;
	ASSERT_EQ(IR_OK, keyboard->GetDeviceData(items, count));
	ASSERT_EQ(2u, count);
	EXPECT_EQ(1u, items[0].sequence);
	EXPECT_EQ(3u, items[1].sequence);
	EXPECT_EQ(0x80u, items[0].data);
	// The count is capacity going in and items read coming out, so it is set again before each
	// read.
	count = 4;
	ASSERT_EQ(IR_OK, mouse->GetDeviceData(items, count));
	ASSERT_EQ(1u, count);
	EXPECT_EQ(2u, items[0].sequence);
}

TEST(FakeInput, ForegroundDeviceIsLostBehindOtherWindowsAndCannotBeAcquired)
{
	CFakeInputSystem system;
	auto keyboard = system.AddKeyboard();
	keyboard->SetStandardFormat(ISF_KEYBOARD);
	keyboard->SetBufferSize(16);
	keyboard->SetCooperativeLevel(nullptr, ICL_NON_EXCLUSIVE | ICL_FOREGROUND);
	ASSERT_EQ(IR_OK, keyboard->Acquire());
	system.SetForeground(false);
	keyboard->SetButton(30, true, 1);
	uint32_t count = 4;
	SInputObjectDatum items[4];
	// The loss shows up at the next read, and Acquire keeps failing until the foreground returns.
	EXPECT_EQ(IR_INPUT_LOST, keyboard->GetDeviceData(items, count));
	EXPECT_EQ(IR_NOT_IN_FOREGROUND, keyboard->Acquire());
	system.SetForeground(true);
	ASSERT_EQ(IR_OK, keyboard->Acquire());
	count = 4;
	EXPECT_EQ(IR_OK, keyboard->GetDeviceData(items, count));
	EXPECT_EQ(0u, count); // the press while behind was never buffered
	uint8_t state[KEYBOARD_STATE_SIZE];
	ASSERT_EQ(IR_OK, keyboard->GetDeviceState(state, sizeof(state)));
	EXPECT_EQ(0x80, state[30]); // but the immediate state shows it
}
