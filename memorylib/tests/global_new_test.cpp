// The program's global operator new and delete are the pool when the build
// replaces them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <thread>

#include "memorylib/memory.h"

namespace
{
#if ENGINE_REPLACE_NEW_ACTIVE
constexpr bool REPLACED = true;
#else
constexpr bool REPLACED = false;
#endif

struct alignas(64) SWide
{
	char bytes[64];
};

TEST(GlobalNew, IsServedByTheProgramsPool)
{
	if (!REPLACED)
		GTEST_SKIP() << "operator new is not replaced in this build";
	const NMemory::CPoolAllocator &pool = NMemory::GlobalPool();
	// Static initialisation ran on this thread, so it owns the pool.
	EXPECT_TRUE(pool.IsOwnerThread());
	auto single = std::make_unique<int>(7);
	auto array = std::make_unique<char[]>(1000);
	EXPECT_TRUE(pool.Contains(single.get()));
	EXPECT_TRUE(pool.Contains(array.get()));
	std::unique_ptr<int> unchecked(new (std::nothrow) int(3));
	EXPECT_TRUE(pool.Contains(unchecked.get()));
	// Over-aligned objects come from the heap.
	auto wide = std::make_unique<SWide>();
	EXPECT_FALSE(pool.Contains(wide.get()));
	EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);

	void *zero = ::operator new(0);
	void *zeroToo = ::operator new(0);
	EXPECT_NE(zero, nullptr);
	EXPECT_NE(zero, zeroToo);
	::operator delete(zero);
	::operator delete(zeroToo);

	std::unique_ptr<int> fromWorker;
	std::thread([&] { fromWorker = std::make_unique<int>(1); }).join();
	EXPECT_FALSE(pool.Contains(fromWorker.get()));
}

TEST(GlobalNew, ExhaustionThrowsOrReturnsNull)
{
	if (!REPLACED)
		GTEST_SKIP() << "operator new is not replaced in this build";
	const std::size_t impossible = ~std::size_t(0) / 2;
	// Results go through a volatile so the calls cannot be optimised away.
	void *volatile result = nullptr;
	EXPECT_THROW(result = ::operator new(impossible), std::bad_alloc);
	EXPECT_THROW(result = ::operator new[](impossible, std::align_val_t(64)), std::bad_alloc);
	result = ::operator new(impossible, std::nothrow);
	EXPECT_EQ(result, nullptr);
	result = ::operator new[](impossible, std::align_val_t(64), std::nothrow);
	EXPECT_EQ(result, nullptr);
}
} // namespace
