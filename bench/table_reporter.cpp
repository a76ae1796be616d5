// The closing table, from the rows that the benchmarks leave in their labels and counters.
#include "table_reporter.h"

#include "bench_support.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace bench
{
namespace
{
// Turns benchmark runs into rows and the rows into a markdown table. ReportRuns collects them,
// reading titles and units from a run's label and the numbers from its counters, and Table renders
// what has been gathered so far, so it belongs after the runs. A counter that is absent reads as
// 0, which Verdict takes as that kind of goal not being set.
double CounterOf(const benchmark::BenchmarkReporter::Run& run, const std::string& name)
{
  const auto found = run.counters.find(name);
  return found == run.counters.end() ? 0.0 : static_cast<double>(found->second.value);
}

// "Title [unit]" as SetRow writes it.
void SplitLabel(const std::string& label, Row& row)
{
  // The last " [" is the split, so a title may hold brackets itself. "Copy [ms]" has open 4 and
  // size 9: the unit is the 2 characters from 6, "ms". "Copy []" leaves the unit empty.
  const size_t open = label.rfind(" [");
  row.title = open == std::string::npos ? label : label.substr(0, open);
  if (open != std::string::npos && label.size() > open + 3)
    row.unit = label.substr(open + 2, label.size() - open - 3);
}

// benchmark 1.8 renamed a run's error_occurred and error_message to skipped and skip_message:
// the one overload that compiles against the installed benchmark reads it.
template <typename R>
auto FailureOf(const R& run) -> decltype(run.skip_message, std::optional<std::string>())
{
  // Any non-zero state counts, so a run skipped with a plain message becomes an error row too.
  return static_cast<bool>(run.skipped) ? std::optional(run.skip_message) : std::nullopt;
}

template <typename R>
auto FailureOf(const R& run) -> decltype(run.error_message, std::optional<std::string>())
{
  return run.error_occurred ? std::optional(run.error_message) : std::nullopt;
}

std::string Number(double value, const std::string& unit)
{
  char text[64];
  std::snprintf(text, sizeof(text), value >= 100 ? "%.0f %s" : "%.2f %s", value, unit.c_str());
  return text;
}

std::string Verdict(const Row& row, double ratio)
{
  // The first goal set wins: limit, then margin, then ratio. With add-on 5.3, floor 5 and margin
  // 0.5, the difference 0.3 gives "yes (≤ +0.50 ms)", whatever the ratio.
  if (row.limit > 0)
    return std::string(row.addon <= row.limit ? "yes" : "**no**") + " (≤ " +
           Number(row.limit, row.unit) + ")";
  if (row.margin > 0)
    return std::string(row.addon - row.floor <= row.margin ? "yes" : "**no**") + " (≤ +" +
           Number(row.margin, row.unit) + ")";
  char limit[32];
  std::snprintf(limit, sizeof(limit), "%.2f", row.goal);
  if (row.goal <= 0)
    return "reported (no goal)";
  return std::string(ratio <= row.goal ? "yes" : "**no**") + " (≤ " + limit + ")";
}
} // namespace

TableReporter::TableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
{
}

void TableReporter::ReportRuns(const std::vector<Run>& runs)
{
  for (const Run& run : runs)
  {
    // Aggregates such as the mean of repetitions would add rows beside those of the runs they sum
    // up.
    if (run.run_type != Run::RT_Iteration)
      continue;
    if (const std::optional<std::string> failure = FailureOf(run))
    {
      Row row;
      row.title = run.benchmark_name();
      row.error = *failure;
      m_rows.push_back(row);
      continue;
    }
    std::istringstream labels(run.report_label);
    std::string label;
    // The piece's position picks its counters: in "A [ms]|B [ms]", B reads those of index 1. An
    // empty label yields no row.
    for (int index = 0; std::getline(labels, label, '|'); ++index)
    {
      Row row;
      SplitLabel(label, row);
      row.addon = CounterOf(run, RowCounter("addon", index));
      row.floor = CounterOf(run, RowCounter("floor", index));
      row.goal = CounterOf(run, RowCounter("goal", index));
      row.margin = CounterOf(run, RowCounter("margin", index));
      row.limit = CounterOf(run, RowCounter("limit", index));
      m_rows.push_back(row);
    }
  }
  // The console still gets every run, those passed over above included.
  ConsoleReporter::ReportRuns(runs);
}

std::string TableReporter::Table() const
{
  const std::vector<Row>& rows = m_rows;
  std::ostringstream table;
  table << "| Benchmark | Add-on | Floor | Ratio | Goal met |\n|---|---:|---:|---:|---|\n";
  for (const Row& row : rows)
  {
    if (!row.error.empty())
    {
      table << "| " << row.title << " | | | | error: " << row.error << " |\n";
      continue;
    }
    // A floor of 0 shows the ratio as 0.00 instead of dividing by it.
    const double ratio = row.floor > 0 ? row.addon / row.floor : 0;
    char ratioText[32];
    std::snprintf(ratioText, sizeof(ratioText), "%.2f", ratio);
    table << "| " << row.title << " | " << Number(row.addon, row.unit) << " | "
          << Number(row.floor, row.unit) << " | " << ratioText << " | " << Verdict(row, ratio)
          << " |\n";
  }
  return table.str();
}
} // namespace bench
