//------------------------------------------------------------------------
// Runs every file of the given corpus folders (or single files) through a
// fuzz target once, in name order: the corpus as a regression suite for an
// ordinary build, without the fuzzing engine.
//------------------------------------------------------------------------
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fs = std::filesystem;

int main (int argc, char** argv)
{
	std::vector<fs::path> files;
	for (int i = 1; i < argc; ++i)
	{
		const fs::path arg (argv[i]);
		std::error_code error;
		if (fs::is_directory (arg, error))
		{
			for (const auto& entry : fs::directory_iterator (arg))
				if (entry.is_regular_file ())
					files.push_back (entry.path ());
		}
		else if (fs::is_regular_file (arg, error))
			files.push_back (arg);
		else
		{
			std::fprintf (stderr, "%s: no such file or folder\n", argv[i]);
			return 2;
		}
	}
	std::sort (files.begin (), files.end ());
	if (files.empty ())
	{
		std::fprintf (stderr, "no inputs\n");
		return 2;
	}

	for (const fs::path& file : files)
	{
		std::ifstream in (file, std::ios::binary);
		const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)),
		                               std::istreambuf_iterator<char> ());
		if (!in.good () && !in.eof ())
		{
			std::fprintf (stderr, "%s: cannot read\n", file.string ().c_str ());
			return 2;
		}
		LLVMFuzzerTestOneInput (reinterpret_cast<const uint8_t*> (bytes.data ()), bytes.size ());
	}
	std::printf ("%zu inputs passed\n", files.size ());
	return 0;
}
