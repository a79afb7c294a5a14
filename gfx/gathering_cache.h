#pragma once
// Gathering caches: many small elements packed into one large device resource
// (a texture page, a vertex buffer). Blocks are the nodes of a tree cut from
// one root; every node of a size class sits in that class's list, sorted by
// last-use frame, oldest first. A request takes the oldest block of the
// classes that can hold it and cuts it down; when no room is left this evicts
// the elements used least recently. Two block shapes:
//  - CQuadTreeElement: 2D blocks with power-of-two sides (texture pages);
//  - CFibElement: 1D blocks of Fibonacci lengths (linear vertex buffers).
// Nodes live in one growable array and refer to each other by index
// (CShortPtrAllocator), so growth never invalidates a link.
//
// Elements derive from CGatherElementBase. The cache holds each placed
// element through a graphics-resource reference (CHeldObj): when the cache
// drops it (eviction, Clear, the cache's own destruction) the element's
// contents are destroyed although others may still hold it, and they must ask
// again. When an element is destroyed by its last holder, its block is freed
// at once.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "platform/debug_output.h"

namespace NCache
{
// --- Node storage ---------------------------------------------------------------

// Nodes in one array addressed by 32-bit indices; freed nodes are chained
// through their list-next field and reused first.
template <class TNode> class CShortPtrAllocator
{
public:
	int32_t Allocate()
	{
		if (freeHead >= 0)
		{
			const int32_t index = freeHead;
			freeHead = nodes[size_t(index)].listNext;
			nodes[size_t(index)] = TNode();
			return index;
		}
		if (size_t(used) == nodes.size())
		{
			// Geometric growth; indices stay valid, only the storage moves.
			nodes.resize(nodes.size() * 2 + 16);
		}
		nodes[size_t(used)] = TNode();
		return used++;
	}
	void Free(int32_t index)
	{
		TNode &node = nodes[size_t(index)];
		node = TNode();
		node.listNext = freeHead;
		freeHead = index;
	}
	void Clear()
	{
		nodes.clear();
		freeHead = -1;
		used = 0;
	}

	TNode &operator[](int32_t index) { return nodes[size_t(index)]; }
	const TNode &operator[](int32_t index) const { return nodes[size_t(index)]; }
	// Nodes ever handed out (the high-water mark in the array).
	int32_t GetUsedCount() const { return used; }
	int32_t GetFreeHead() const { return freeHead; }

	// Chunk 2 the node array (chunk 2 its count, node i as chunk 1 with index
	// i + 1), chunk 3 the free-chain head, chunk 4 the high-water mark.
	int Serialize(IBinSaver &saver)
	{
		if (saver.StartChunk(2, 1))
		{
			int32_t count = int32_t(nodes.size());
			if (saver.IsReading())
			{
				count = 0;
				if (saver.GetVersion() > 1)
					saver.DataChunk(2, &count, 4, 1);
				else
					count = saver.CountChunks(1);
				if (count < 0 || !saver.CanHoldElements(count, NBinSaver::ELEMENT_CHUNK_MIN_BYTES))
					count = 0;
				nodes.clear();
				nodes.resize(size_t(count));
			}
			else
				saver.DataChunk(2, &count, 4, 1);
			for (int32_t i = 0; i < count; ++i)
				saver.AddStruct(1, &nodes[size_t(i)], i + 1);
			saver.FinishChunk();
		}
		saver.Add(3, &freeHead);
		saver.Add(4, &used);
		if (saver.IsReading() && (used < 0 || size_t(used) > nodes.size() || freeHead >= used || freeHead < -1))
			Clear(); // damaged pool: start empty rather than follow wild links
		return 0;
	}

private:
	nstl::vector<TNode> nodes;
	int32_t freeHead = -1;
	int32_t used = 0;
};

// --- Block shapes ------------------------------------------------------------------

// A 2D block: log2 of width and height, position in texels of the page's top level.
struct CQuadTreeElement
{
	int32_t w = 0;
	int32_t h = 0;
	int32_t x = 0;
	int32_t y = 0;

	static constexpr bool IS_QUAD = true;
	// The request: log2 sides.
	struct SRequest
	{
		int32_t w = 0;
		int32_t h = 0;
	};

	// Size class of (W, H): W > H gives W(W+1) + 2H, else H(H+1) + 2W + 1:
	// (0,0) 1, (1,0) 2, (0,1) 3, (1,1) 5, (2,2) 11, (10,10) 131.
	static int32_t GetClass(int32_t w, int32_t h) { return w > h ? w * (w + 1) + 2 * h : h * (h + 1) + 2 * w + 1; }
	static int32_t GetClass(const SRequest &request) { return GetClass(request.w, request.h); }
	int32_t GetClass() const { return GetClass(w, h); }
	bool Is(const SRequest &request) const { return w == request.w && h == request.h; }
	// The next class of the walk from a request to the root.
	static SRequest Next(const SRequest &request)
	{
		if (request.h < request.w)
			return {request.w, request.h + 1};
		if (request.w < request.h)
			return {request.w + 1, request.h};
		return {request.w + 1, request.h + 1};
	}
};

// A 1D block: Fibonacci class k (size(k) elements) at an offset in elements.
struct CFibElement
{
	int32_t k = 0;
	int32_t offset = 0;

	static constexpr bool IS_QUAD = false;
	struct SRequest
	{
		int32_t k = 0;
	};

	static constexpr int32_t CLASS_COUNT = 45; // size(44) is the last below 2^31
	// size(0) = 1, size(1) = 2, size(k) = size(k-1) + size(k-2).
	static int32_t GetSize(int32_t k)
	{
		static const struct STable
		{
			int32_t sizes[CLASS_COUNT];
			STable()
			{
				sizes[0] = 1;
				sizes[1] = 2;
				for (int32_t i = 2; i < CLASS_COUNT; ++i)
					sizes[i] = sizes[i - 1] + sizes[i - 2];
			}
		} table;
		return k < 0 ? 0 : k < CLASS_COUNT ? table.sizes[k] : INT32_MAX;
	}
	// The smallest class whose size holds n elements.
	static int32_t GetClassFor(int32_t n)
	{
		int32_t k = 0;
		while (k + 1 < CLASS_COUNT && GetSize(k) < n)
			++k;
		return k;
	}
	static int32_t GetClass(const SRequest &request) { return request.k; }
	int32_t GetClass() const { return k; }
	bool Is(const SRequest &request) const { return k == request.k; }
	static SRequest Next(const SRequest &request) { return {request.k + 1}; }
};

template <template <class> class TAllocator, class TShape, class TElement> class CGatheringCache;

// --- Element side ----------------------------------------------------------------

// What a cache places: the element knows its node and (while placed) its cache.
template <template <class> class TAllocator, class TShape, class TElement> class CGatherElementBase : public virtual CObjectBase
{
public:
	using TCache = CGatheringCache<TAllocator, TShape, TElement>;

	CGatherElementBase() = default;
	// A copy is not placed anywhere.
	CGatherElementBase(const CGatherElementBase &) : CObjectBase() {}
	CGatherElementBase &operator=(const CGatherElementBase &) { return *this; }

	// Marks the element used in this frame; true when a block was restamped.
	virtual bool Touch()
	{
		if (cache.GetPtr() == nullptr || !IsValid(cache) || !cache->IsNodeOf(node, this))
			return false;
		return cache->Touch(node);
	}

	int32_t GetNodeIndex() const { return node; }
	TCache *GetCache() const { return IsValid(cache) ? cache.GetPtr() : nullptr; }
	bool IsPlaced() const { return GetCache() != nullptr; }

	// Chunk 2 the node index, chunk 3 the cache.
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(2, &node);
		saver.AddPtr(3, &cache);
		return 0;
	}

protected:
	// The block is freed at once when the element's contents go.
	~CGatherElementBase() override
	{
		CPtr<TCache> owner = cache;
		cache = nullptr;
		if (IsValid(owner) && owner->IsNodeOf(node, this))
			owner->Release(node);
	}

private:
	friend class CGatheringCache<TAllocator, TShape, TElement>;

	int32_t node = -1;
	CPtr<TCache> cache;
};

// --- The cache -----------------------------------------------------------------

template <template <class> class TAllocator, class TShape, class TElement> class CGatheringCache : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CGatheringCache);

public:
	using TRequest = typename TShape::SRequest;
	using TElementBase = CGatherElementBase<TAllocator, TShape, TElement>;

	struct SNode
	{
		TShape block;
		int32_t nextSibling = -1;
		int32_t listNext = -1;
		int32_t listPrev = -1;
		int32_t parent = -1;
		int32_t firstChild = -1;
		// Last-use frame; 0 for a free block.
		uint32_t frame = 0;
		// Held through the element base, so the cache can be read where the
		// element class is only declared.
		CHeldObj<TElementBase> element;

		int Serialize(IBinSaver &saver)
		{
			saver.DataChunk(2, &block, int(sizeof(block)), 1);
			saver.Add(3, &nextSibling);
			saver.Add(4, &listNext);
			saver.Add(5, &listPrev);
			saver.Add(6, &parent);
			saver.Add(7, &firstChild);
			saver.Add(8, &frame);
			saver.AddObj(9, &element);
			return 0;
		}
	};

	// What FindPlace found: the node, the request, the node's last-use frame.
	struct SFound
	{
		int32_t node = -1;
		TRequest request;
		uint32_t frame = 0;
	};

	CGatheringCache() = default;
	// Frame 0 marks free blocks, so a cache never stamps with it.
	explicit CGatheringCache(uint32_t frame) : currentFrame(frame != 0 ? frame : 1) {}
	~CGatheringCache() override { Clear(); }

	// The oldest block among the classes from the request's up to the root.
	bool FindPlace(const TRequest &request, SFound *found) const
	{
		const int32_t classCount = int32_t(heads.size());
		int32_t best = -1;
		uint32_t bestFrame = 0;
		for (TRequest step = request; TShape::GetClass(step) < classCount; step = TShape::Next(step))
		{
			const int32_t cls = TShape::GetClass(step);
			if (cls < 0)
				break;
			const int32_t head = heads[size_t(cls)];
			const int32_t first = pool[head].listNext;
			if (first == head)
				continue;
			if (best < 0 || pool[first].frame < bestFrame)
			{
				best = first;
				bestFrame = pool[first].frame;
			}
		}
		if (best < 0)
			return false;
		found->node = best;
		found->request = request;
		found->frame = bestFrame;
		return true;
	}

	// Evicts what is in the found block, cuts it down to the request and
	// attaches the element; returns the element's block.
	TShape Place(TElement *element, const SFound &found)
	{
		if (found.frame > eldestEvicted)
			eldestEvicted = found.frame;
		FreeSubtree(found.node);
		const int32_t target = Descend(found.node, found.request);
		TElementBase *base = element;
		pool[target].element = base;
		base->node = target;
		base->cache = this;
		const TShape block = pool[target].block;
		Touch(target);
		return block;
	}

	// Restamps the node and its parents with the current frame, stopping at
	// the first already stamped; true when any node was restamped.
	bool Touch(int32_t node)
	{
		bool restamped = false;
		for (int32_t at = node; at >= 0; at = pool[at].parent)
		{
			if (pool[at].frame == currentFrame)
				return restamped;
			Unlink(at);
			InsertBack(at);
			pool[at].frame = currentFrame;
			restamped = true;
		}
		return restamped;
	}

	// The element of the node is gone: free its block and merge free siblings.
	void Release(int32_t node)
	{
		int32_t at = node;
		for (;;)
		{
			pool[at].frame = 0;
			DropElement(at);
			const int32_t parent = pool[at].parent;
			if (parent < 0 || !AreChildrenFreeLeaves(parent))
				break;
			FreeSubtree(parent);
			at = parent;
		}
		Unlink(at);
		InsertFront(at);
		LowerAges(pool[at].parent);
		if constexpr (TShape::IS_QUAD)
		{
			// Free blocks stay square.
			if (pool[at].block.w > pool[at].block.h)
				Split(at, 4);
			else if (pool[at].block.h > pool[at].block.w)
				Split(at, 5);
		}
	}

	// Adds the root block (quad: (W, H) at 0, 0; Fibonacci: class k at offset 0).
	void AddRoot(const TRequest &request)
	{
		const int32_t cls = TShape::GetClass(request);
		while (int32_t(heads.size()) <= cls)
		{
			const int32_t head = pool.Allocate();
			pool[head].listNext = head;
			pool[head].listPrev = head;
			heads.push_back(head);
		}
		const int32_t root = pool.Allocate();
		if constexpr (TShape::IS_QUAD)
			pool[root].block = TShape{request.w, request.h, 0, 0};
		else
			pool[root].block = TShape{request.k, 0};
		InsertFront(root);
		if constexpr (TShape::IS_QUAD)
		{
			if (request.w > request.h)
				Split(root, 4);
			else if (request.h > request.w)
				Split(root, 5);
		}
	}

	// Frees every block; each placed element is evicted.
	void Clear()
	{
		for (int32_t cls = int32_t(heads.size()) - 1; cls >= 0; --cls)
		{
			const int32_t head = heads[size_t(cls)];
			for (int32_t at = pool[head].listNext; at != head; at = pool[at].listNext)
				FreeSubtree(at);
		}
	}

	// Once per frame: thrashing when a block used in the frame that just
	// ended had to be evicted.
	void StepFrame()
	{
		thrashing = eldestEvicted == currentFrame;
		++currentFrame;
		eldestEvicted = 0;
	}

	// --- Reading the state (statistics, layout views, tests) ---
	uint32_t GetCurrentFrame() const { return currentFrame; }
	uint32_t GetEldestEvicted() const { return eldestEvicted; }
	bool IsThrashing() const { return thrashing; }
	int32_t GetClassCount() const { return int32_t(heads.size()); }
	int32_t GetClassHead(int32_t cls) const { return heads[size_t(cls)]; }
	const SNode &GetNode(int32_t index) const { return pool[index]; }
	int32_t GetPoolUsedCount() const { return pool.GetUsedCount(); }
	bool IsLeaf(int32_t index) const { return pool[index].firstChild < 0; }
	// Whether the node exists and holds this element.
	bool IsNodeOf(int32_t index, const TElementBase *element) const
	{
		return index >= 0 && index < pool.GetUsedCount() && pool[index].element.GetPtr() == element;
	}
	// Whether the node holds an element that is alive.
	bool HasLiveElement(int32_t index) const { return IsValid(pool[index].element); }
	// The element of a node when it is alive, else null.
	TElement *GetLiveElement(int32_t index) const
	{
		TElementBase *element = pool[index].element.GetPtr();
		return IsValid(element) ? static_cast<TElement *>(element) : nullptr;
	}
	// Calls visit(node index, node) for every leaf block (free or used).
	template <class TVisit> void ForEachLeaf(TVisit &&visit) const
	{
		for (int32_t cls = 0; cls < int32_t(heads.size()); ++cls)
		{
			const int32_t head = heads[size_t(cls)];
			for (int32_t at = pool[head].listNext; at != head; at = pool[at].listNext)
			{
				if (pool[at].firstChild < 0)
					visit(at, pool[at]);
			}
		}
	}

	// Chunk 2 the node pool, 3 the current frame, 4 the eldest evicted frame,
	// 5 the thrashing flag, 6 the class heads (chunk 1 count, chunk 2 array).
	int Serialize(IBinSaver &saver) override
	{
		saver.AddStruct(2, &pool);
		saver.Add(3, &currentFrame);
		saver.Add(4, &eldestEvicted);
		saver.Add(5, &thrashing);
		if (saver.StartChunk(6, 1))
		{
			int32_t count = int32_t(heads.size());
			saver.Add(1, &count);
			if (saver.IsReading())
			{
				heads.clear();
				if (count > 0 && count <= pool.GetUsedCount())
					heads.resize(size_t(count));
			}
			if (!heads.empty())
				saver.DataChunk(2, heads.data(), int(heads.size() * sizeof(int32_t)), 1);
			saver.FinishChunk();
		}
		if (saver.IsReading() && !IsConsistent())
		{
			// Damaged data: an empty cache rather than links into nowhere.
			NPlatform::OutputDebugText("Gathering cache: damaged saved data, the cache is loaded empty\n");
			for (int32_t i = 0; i < pool.GetUsedCount(); ++i)
				pool[i].element = nullptr;
			pool.Clear();
			heads.clear();
		}
		return 0;
	}

private:
	// Every link of a loaded cache stays inside the pool, every class list is
	// a proper ring of nodes of its class, and every tree chain ends.
	bool IsConsistent() const
	{
		const int32_t used = pool.GetUsedCount();
		auto inPool = [used](int32_t index) { return index >= 0 && index < used; };
		auto linkOk = [used](int32_t index) { return index >= -1 && index < used; };
		for (int32_t i = 0; i < used; ++i)
		{
			const SNode &node = pool[i];
			if (!linkOk(node.nextSibling) || !linkOk(node.parent) || !linkOk(node.firstChild) || !linkOk(node.listNext) || !linkOk(node.listPrev))
				return false;
			if (!IsBlockSane(node.block))
				return false;
		}
		// 1: a head, 2: in a class list, 3: on the free chain.
		nstl::vector<uint8_t> role(size_t(used), 0);
		for (int32_t head : heads)
		{
			if (!inPool(head) || role[size_t(head)] != 0)
				return false;
			role[size_t(head)] = 1;
		}
		for (int32_t cls = 0; cls < int32_t(heads.size()); ++cls)
		{
			const int32_t head = heads[size_t(cls)];
			for (int32_t at = head;;)
			{
				const int32_t next = pool[at].listNext;
				if (!inPool(next) || pool[next].listPrev != at)
					return false;
				if (next == head)
					break;
				if (role[size_t(next)] != 0 || pool[next].block.GetClass() != cls)
					return false;
				role[size_t(next)] = 2;
				at = next;
			}
		}
		for (int32_t at = pool.GetFreeHead(); at >= 0; at = pool[at].listNext)
		{
			if (role[size_t(at)] != 0)
				return false;
			role[size_t(at)] = 3;
		}
		// Every block node sits in the list of its class; tree links join blocks only.
		for (int32_t i = 0; i < used; ++i)
		{
			if (role[size_t(i)] == 0)
				return false;
			if (role[size_t(i)] != 2)
				continue;
			const SNode &node = pool[i];
			for (int32_t link : {node.parent, node.firstChild, node.nextSibling})
			{
				if (link >= 0 && role[size_t(link)] != 2)
					return false;
			}
		}
		for (int32_t i = 0; i < used; ++i)
		{
			int32_t steps = 0;
			for (int32_t at = pool[i].parent; at >= 0; at = pool[at].parent)
			{
				if (++steps > used)
					return false;
			}
			steps = 0;
			for (int32_t at = pool[i].firstChild; at >= 0; at = pool[at].nextSibling)
			{
				if (++steps > used || pool[at].parent != i)
					return false;
			}
		}
		return true;
	}

	static bool IsBlockSane(const TShape &block)
	{
		if constexpr (TShape::IS_QUAD)
			return block.w >= 0 && block.h >= 0 && block.w < 31 && block.h < 31;
		else
			return block.k >= 0 && block.k < TShape::CLASS_COUNT && block.offset >= 0;
	}

	bool AreChildrenFreeLeaves(int32_t parent) const
	{
		for (int32_t child = pool[parent].firstChild; child >= 0; child = pool[child].nextSibling)
		{
			if (pool[child].frame != 0 || pool[child].firstChild >= 0)
				return false;
		}
		return true;
	}

	// Lets go of the node's element; a live element forgets this cache first,
	// so its destruction (which may run right here) does not call back.
	void DropElement(int32_t index)
	{
		CHeldObj<TElementBase> element;
		element = pool[index].element;
		pool[index].element = nullptr;
		if (TElementBase *base = element.GetPtr())
		{
			if (base->cache.GetPtr() == this)
			{
				base->cache = nullptr;
				base->node = -1;
			}
		}
		element = nullptr;
	}

	void FreeSubtree(int32_t index)
	{
		pool[index].frame = 0;
		if (pool[index].firstChild < 0)
		{
			DropElement(index);
			return;
		}
		for (int32_t child = pool[index].firstChild; child >= 0;)
		{
			const int32_t next = pool[child].nextSibling;
			Unlink(child);
			FreeSubtree(child);
			pool.Free(child);
			child = next;
		}
		pool[index].firstChild = -1;
	}

	// A node of exactly the request inside the node, cutting as needed.
	int32_t Descend(int32_t index, const TRequest &request)
	{
		if (pool[index].block.Is(request))
			return index;
		int splitType;
		TRequest parentRequest;
		if constexpr (TShape::IS_QUAD)
		{
			parentRequest = TShape::Next(request);
			splitType = request.w > request.h ? 2 : request.w < request.h ? 3 : 1;
		}
		else
		{
			parentRequest = TRequest{request.k + 1};
			splitType = 0;
		}
		if (TShape::GetClass(parentRequest) >= int32_t(heads.size()))
			return index;
		const int32_t parent = Descend(index, parentRequest);
		if (!pool[parent].block.Is(parentRequest))
			return index;
		Split(parent, splitType);
		for (int32_t child = pool[parent].firstChild; child >= 0; child = pool[child].nextSibling)
		{
			if (pool[child].block.Is(request))
				return child;
		}
		return index;
	}

	int32_t AddChild(int32_t parent, const TShape &block)
	{
		const int32_t child = pool.Allocate();
		pool[child].block = block;
		pool[child].nextSibling = pool[parent].firstChild;
		pool[child].parent = parent;
		pool[parent].firstChild = child;
		InsertFront(child);
		return child;
	}

	void Split(int32_t index, int type)
	{
		if constexpr (TShape::IS_QUAD)
		{
			const TShape b = pool[index].block;
			switch (type)
			{
			case 1:
			{
				const int32_t half = 1 << (b.h - 1);
				AddChild(index, TShape{b.w - 1, b.h - 1, b.x, b.y});
				AddChild(index, TShape{b.w - 1, b.h - 1, b.x, b.y + half});
				AddChild(index, TShape{b.w - 1, b.h - 1, b.x + half, b.y});
				AddChild(index, TShape{b.w - 1, b.h - 1, b.x + half, b.y + half});
				break;
			}
			case 2:
			{
				const int32_t half = 1 << (b.h - 1);
				Split(AddChild(index, TShape{b.w, b.h - 1, b.x, b.y + half}), 4);
				AddChild(index, TShape{b.w, b.h - 1, b.x, b.y});
				break;
			}
			case 3:
			{
				const int32_t half = 1 << (b.w - 1);
				Split(AddChild(index, TShape{b.w - 1, b.h, b.x + half, b.y}), 5);
				AddChild(index, TShape{b.w - 1, b.h, b.x, b.y});
				break;
			}
			case 4:
			{
				const int32_t half = 1 << (b.w - 1);
				for (int32_t x : {b.x, b.x + half})
				{
					const int32_t child = AddChild(index, TShape{b.w - 1, b.h, x, b.y});
					if (b.w - 1 != b.h)
						Split(child, 4);
				}
				break;
			}
			case 5:
			{
				const int32_t half = 1 << (b.h - 1);
				for (int32_t y : {b.y, b.y + half})
				{
					const int32_t child = AddChild(index, TShape{b.w, b.h - 1, b.x, y});
					if (b.h - 1 != b.w)
						Split(child, 5);
				}
				break;
			}
			default:
				break;
			}
		}
		else
		{
			(void)type;
			const TShape b = pool[index].block;
			if (b.k < 1)
				return;
			AddChild(index, TShape{b.k - 1, b.offset});
			AddChild(index, TShape{b.k - 2 > 0 ? b.k - 2 : 0, b.offset + TShape::GetSize(b.k - 1)});
		}
	}

	// Frames fall upward from a node: each becomes the newest of its
	// children's, moving towards the front of its list; stops at the first
	// node whose frame does not change.
	void LowerAges(int32_t index)
	{
		for (int32_t at = index; at >= 0; at = pool[at].parent)
		{
			uint32_t newest = 0;
			for (int32_t child = pool[at].firstChild; child >= 0; child = pool[child].nextSibling)
			{
				if (pool[child].frame > newest)
					newest = pool[child].frame;
			}
			if (newest == pool[at].frame)
				return;
			pool[at].frame = newest;
			MoveTowardsFront(at);
		}
	}

	void MoveTowardsFront(int32_t index)
	{
		const int32_t head = heads[size_t(pool[index].block.GetClass())];
		int32_t before = pool[index].listPrev;
		if (before == head || pool[before].frame <= pool[index].frame)
			return;
		Unlink(index);
		while (before != head && pool[before].frame > pool[index].frame)
			before = pool[before].listPrev;
		InsertAfter(before, index);
	}

	void Unlink(int32_t index)
	{
		SNode &node = pool[index];
		pool[node.listPrev].listNext = node.listNext;
		pool[node.listNext].listPrev = node.listPrev;
		node.listNext = node.listPrev = index;
	}
	void InsertAfter(int32_t at, int32_t index)
	{
		const int32_t next = pool[at].listNext;
		pool[index].listPrev = at;
		pool[index].listNext = next;
		pool[at].listNext = index;
		pool[next].listPrev = index;
	}
	void InsertFront(int32_t index) { InsertAfter(heads[size_t(pool[index].block.GetClass())], index); }
	void InsertBack(int32_t index)
	{
		const int32_t head = heads[size_t(pool[index].block.GetClass())];
		InsertAfter(pool[head].listPrev, index);
	}

	TAllocator<SNode> pool;
	uint32_t currentFrame = 1;
	uint32_t eldestEvicted = 0;
	bool thrashing = false;
	nstl::vector<int32_t> heads;
};

// The two instantiations' shapes; the element classes are the graphics code's.
template <class TElement> using CQuadTreeCache = CGatheringCache<CShortPtrAllocator, CQuadTreeElement, TElement>;
template <class TElement> using CFibCache = CGatheringCache<CShortPtrAllocator, CFibElement, TElement>;
template <class TElement> using CQuadTreeElementBase = CGatherElementBase<CShortPtrAllocator, CQuadTreeElement, TElement>;
template <class TElement> using CFibElementBase = CGatherElementBase<CShortPtrAllocator, CFibElement, TElement>;
} // namespace NCache
