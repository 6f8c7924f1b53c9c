//------------------------------------------------------------------------
// Basic types of the toolkit: coordinates, reference counting, UTF-8 text.
//------------------------------------------------------------------------
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace VSTGUI
{

using CCoord = double;
using UTF8StringPtr = const char*;
using int32_t = std::int32_t;

//------------------------------------------------------------------------
/** Reference counted base: the last forget() deletes. */
class CBaseObject
{
public:
	CBaseObject () = default;
	// A copy starts with its own single reference, because whoever holds the source holds nothing
	// of the copy.
	CBaseObject (const CBaseObject&) : refCount (1) {}
	// The count stays as it is: references belong to the object, not to the contents assigned to
	// it.
	CBaseObject& operator= (const CBaseObject&) { return *this; }
	virtual ~CBaseObject () noexcept = default;

	void remember () { ++refCount; }
	// The object must come from new, since the last call deletes it; a caller must not touch it
	// after giving up its reference.
	void forget ()
	{
		if (--refCount == 0)
		{
			beforeDelete ();
			delete this;
		}
	}
	int32_t getNbReference () const { return refCount; }

	/** Runs before the destructor, while the object is still whole. */
	virtual void beforeDelete () {}

private:
	std::atomic<int32_t> refCount{1};
};

//------------------------------------------------------------------------
template <class T> class SharedPointer
{
public:
	SharedPointer () = default;
	// With remember left true the pointer adds a reference of its own: a new object goes from 1 to
	// 2 and outlives the pointer unless its creator also calls forget. Use owned or makeOwned for
	// new objects.
	SharedPointer (T* p, bool remember = true) : ptr (p)
	{
		if (ptr && remember)
			ptr->remember ();
	}
	SharedPointer (const SharedPointer& o) : SharedPointer (o.ptr) {}
	SharedPointer (SharedPointer&& o) noexcept : ptr (std::exchange (o.ptr, nullptr)) {}
	template <class U> SharedPointer (const SharedPointer<U>& o) : SharedPointer (o.get ()) {}
	~SharedPointer ()
	{
		if (ptr)
			ptr->forget ();
	}
	SharedPointer& operator= (T* p)
	{
		if (p != ptr)
		{
			// The new object is remembered first, because forgetting the old one may delete an
			// owner that held the new one's last reference.
			if (p)
				p->remember ();
			if (ptr)
				ptr->forget ();
			ptr = p;
		}
		return *this;
	}
	SharedPointer& operator= (const SharedPointer& o) { return *this = o.ptr; }
	SharedPointer& operator= (SharedPointer&& o) noexcept
	{
		// Moving onto itself would otherwise give up the reference and then keep a pointer to an
		// object that may be deleted.
		if (this != &o)
		{
			if (ptr)
				ptr->forget ();
			ptr = std::exchange (o.ptr, nullptr);
		}
		return *this;
	}
	T* get () const { return ptr; }
	T* operator->() const { return ptr; }
	T& operator* () const { return *ptr; }
	// The raw pointer is only borrowed: no reference is added.
	operator T* () const { return ptr; }
	explicit operator bool () const { return ptr != nullptr; }

private:
	T* ptr{nullptr};
};

/** Takes over the reference that creation gave. */
template <class T> SharedPointer<T> owned (T* p)
{
	return SharedPointer<T> (p, false);
}
template <class T, class... Args> SharedPointer<T> makeOwned (Args&&... args)
{
	return SharedPointer<T> (new T (std::forward<Args> (args)...), false);
}

//------------------------------------------------------------------------
/** UTF-8 text. */
class UTF8String
{
public:
	UTF8String () = default;
	// Null becomes empty text, as std::string cannot be built from a null pointer.
	UTF8String (UTF8StringPtr s) : str (s ? s : "") {}
	UTF8String (std::string s) : str (std::move (s)) {}
	const std::string& getString () const { return str; }
	UTF8StringPtr data () const { return str.c_str (); }
	operator UTF8StringPtr () const { return str.c_str (); }
	bool empty () const { return str.empty (); }
	// Counts bytes, not characters: "é" gives 2.
	size_t length () const { return str.size (); }
	bool operator== (const UTF8String& o) const { return str == o.str; }
	bool operator!= (const UTF8String& o) const { return str != o.str; }
	// Null equals empty text, matching the constructor.
	bool operator== (UTF8StringPtr o) const { return str == (o ? o : ""); }

private:
	std::string str;
};

/** Debug assertion hook; the default prints the message to stderr. */
using AssertionHandler = void (*) (const char* filename, const char* line, const char* desc);
void setAssertionHandler (AssertionHandler handler);
AssertionHandler getAssertionHandler ();
void doAssert (const char* filename, const char* line, const char* desc);

#define VSTGUI_STRINGIFY2(x) #x
// The extra step expands __LINE__ to its number first; a direct # would give the text "__LINE__".
#define VSTGUI_STRINGIFY(x) VSTGUI_STRINGIFY2 (x)
// The condition is evaluated once, and execution continues after it if the handler returns.
#define vstgui_assert(condition, desc)                                                                       \
	if (!(condition))                                                                                        \
	::VSTGUI::doAssert (__FILE__, VSTGUI_STRINGIFY (__LINE__), desc)

} // namespace VSTGUI
