// The tables of the customer-relationship database, as demo/crm_schema.sql
// writes them: the one schema under the demo, the benchmarks and the tests.
#pragma once

#include <string_view>

namespace torvane {

// T-SQL, batches ended by GO; scripts of rows for these tables follow it.
std::string_view crmSchema();

}  // namespace torvane
