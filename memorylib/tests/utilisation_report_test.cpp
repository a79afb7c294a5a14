// The utilisation report's text, and the formatted debugger output under it.
#include <gtest/gtest.h>

#include <string>

#include "memorylib/debug_printf.h"
#include "memorylib/memory.h"
#include "memorylib/pool_allocator.h"
#include "platform/debug_output.h"

namespace NUtilisationReportTest
{
namespace
{
class CDebugCapture
{
public:
	CDebugCapture()
	{
		previous = NPlatform::SetDebugSink([this](const char *line) { text += line; });
	}
	~CDebugCapture() { NPlatform::SetDebugSink(previous); }
	std::string text;

private:
	NPlatform::TDebugSink previous;
};

TEST(UtilisationReport, ReportsEachBoundRegionAndTheTotals)
{
	NMemory::CPoolAllocator pool;
	// Region 0, class 22: two chunks committed, one of their four blocks free.
	for (int i = 0; i < 3; ++i)
		pool.Allocate(24576);
	// Region 1, 48-byte class: the two top blocks of one chunk in use, which
	// leaves the chunk's last page holding used and free blocks.
	pool.Allocate(48);
	pool.Allocate(48);

	CDebugCapture capture;
	pool.DumpUtilisation();
	pool.ReleaseArea();
	// Pages no block covers (the last 16 KB of each class-22 chunk) count as
	// used: 16 + 10 + 62 * 4 in region 0, the mixed page in region 1.
	EXPECT_EQ(capture.text,
			  "memory blocks utilisation stats:\n"
			  "chunk = 0; size = 24576; allocated = 131072, free = 24576; utilisation = 81.25, fragmentation = 0\n"
			  "chunk = 1; size = 48; allocated = 65536, free = 65424; utilisation = 0.170898, fragmentation = 0.0976562\n"
			  "Total allocated = 196608, free = 90000, utilisation = 54.2236, fragmentation = 0.00101725\n"
			  "Total bytes in used pages = 1126400\n");
}

TEST(UtilisationReport, PrintsNothingBeforeTheRangeIsReserved)
{
	NMemory::CPoolAllocator pool;
	// Big requests go to the heap without reserving the range.
	pool.Free(pool.Allocate(40000));
	EXPECT_FALSE(pool.IsReserved());
	CDebugCapture capture;
	pool.DumpUtilisation();
	EXPECT_EQ(capture.text, "");
}

TEST(DebugPrintf, FormatsIntoOneBoundedBuffer)
{
	CDebugCapture capture;
	DebugPrintf("%s = %d; %g\n", "count", 42, 0.5);
	EXPECT_EQ(capture.text, "count = 42; 0.5\n");
	capture.text.clear();
	DebugPrintf("%s", std::string(10000, 'x').c_str());
	EXPECT_EQ(capture.text, std::string(4095, 'x'));
}
} // namespace
} // namespace NUtilisationReportTest
