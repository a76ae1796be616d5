// A console reporter that also gathers each benchmark's row and ends with the markdown table.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench
{
struct Row
{
  std::string title, unit, error;
  double addon = 0, floor = 0, goal = 0; // goal 0: reported only
  double margin = 0; // when not 0 the goal: the add-on at most this much above the floor
  double limit = 0;  // when not 0 the goal: the add-on's value at most this
};

class TableReporter : public benchmark::ConsoleReporter
{
public:
  // Colours only on a terminal: the script keeps the output in a file.
  TableReporter();
  void ReportRuns(const std::vector<Run>& runs) override;
  // The markdown table: benchmark, add-on, floor, ratio, goal met.
  std::string Table() const;

private:
  std::vector<Row> m_rows;
};
} // namespace bench
