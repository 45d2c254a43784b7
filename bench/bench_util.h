// Pieces every host benchmark uses: timing against a system tool in the
// same run, the rows bench/table.py reads, and the generated folder trees.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ivrel::bench {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start);

// Runs a program to its end, its output thrown away; answers the wall time.
// Throws when it cannot run or fails (`ok_status` is taken as success too).
double run_tool(const std::vector<std::string>& args, int ok_status = 0);

double time_it(const std::function<void()>& f);
double median(std::vector<double> v);

struct pair_timing {
  double ivrel;
  double reference;
};

// One warm-up of each, then `rounds` alternating runs; medians.
pair_timing compare(int rounds, const std::function<void()>& ours,
                    const std::function<double()>& reference);

// Seconds as "12.3 ms".
std::string ms(double s);

// One row: figure TAB ivrel TAB reference TAB ratio ("-" when not above 0) TAB target.
void row(const std::string& figure, const std::string& ivrel, const std::string& reference,
         double ratio, const std::string& target);

// A fresh folder under `base` (the system's temporary folder when empty)
// named `prefix` and a random part; throws when it cannot be made.
std::string make_work_dir(const std::string& base, const std::string& prefix);

// An empty file at `path`.
void touch(const std::string& path);

// A folder of `tops` x 10 x 10 nested folders whose leaves hold 20 documents
// each and other files up to `entries` in all (folders count as entries).
// Every file is empty.
void make_tree(const std::string& root, int tops, int entries);

}  // namespace ivrel::bench
