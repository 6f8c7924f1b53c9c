//------------------------------------------------------------------------
// Process-wide state of the toolkit that survives any order of tear-down.
//
// A plug-in module cannot choose when it ends: a host may call ModuleExit
// from its own exit-time destructor after the C++ runtime has already run
// the module's static destructors, never call it at all, or unload the
// module with an editor still open. So nothing here has a destructor that
// the runtime runs: objects are built in place on first use and never
// destroyed, and lists exist on the heap only while they hold something.
//------------------------------------------------------------------------
#pragma once

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace VSTGUI
{

/** An object built on first use and never destroyed. Only for objects that
    own no memory, or whose memory their owner gives back explicitly (at
    module exit), so that unloading the module leaks nothing. */
template <class T> class NeverDestroyed
{
public:
	template <class... Args> explicit NeverDestroyed (Args&&... args)
	{
		::new (static_cast<void*> (storage)) T (std::forward<Args> (args)...);
	}
	NeverDestroyed (const NeverDestroyed&) = delete;
	NeverDestroyed& operator= (const NeverDestroyed&) = delete;

	T& get () { return *std::launder (reinterpret_cast<T*> (storage)); }
	T* operator->() { return &get (); }

private:
	alignas (T) unsigned char storage[sizeof (T)];
};

/** A list of registrations (open windows, running timers) whose storage
    exists only while it is not empty. Constant-initialised and trivially
    destructible, so it is valid before any constructor and after every
    destructor of the module has run. */
template <class T> class TransientList
{
public:
	constexpr TransientList () = default;

	void add (const T& item)
	{
		if (!items)
			items = new std::vector<T>;
		items->push_back (item);
	}
	/** Removes the last occurrence; the storage goes with the last item. */
	void remove (const T& item)
	{
		if (!items)
			return;
		if (auto it = std::find (items->rbegin (), items->rend (), item); it != items->rend ())
			items->erase (std::next (it).base ());
		if (items->empty ())
		{
			delete items;
			items = nullptr;
		}
	}
	bool contains (const T& item) const
	{
		return items && std::find (items->begin (), items->end (), item) != items->end ();
	}
	/** The first item that pred accepts, or null. */
	template <class Pred> const T* find (Pred pred) const
	{
		if (!items)
			return nullptr;
		auto it = std::find_if (items->begin (), items->end (), pred);
		return it == items->end () ? nullptr : &*it;
	}
	bool empty () const { return !items; }
	/** The newest item; only when not empty. */
	const T& back () const { return items->back (); }
	/** A copy to walk while callbacks change the list. */
	std::vector<T> snapshot () const { return items ? *items : std::vector<T>{}; }

private:
	std::vector<T>* items{nullptr};
};

} // namespace VSTGUI
