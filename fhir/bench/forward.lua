-- wrk: POST /$vemra-forward with keep-alive, cycling through the benchmark's
-- rows (glucose 4.0-8.9 mmol/l by 0.1, insulin 30-125 pmol/l by 5).
local rows = {}
for i = 0, 999 do
    local glucose = 4.0 + (i % 50) * 0.1
    local insulin = 30 + math.floor(i / 50) * 5
    rows[#rows + 1] = string.format(
        '{"resourceType":"Parameters","parameter":[' ..
        '{"name":"glucose","valueQuantity":{"value":%.1f,"system":"http://unitsofmeasure.org","code":"mmol/L"}},' ..
        '{"name":"insulin","valueQuantity":{"value":%d,"system":"http://unitsofmeasure.org","code":"pmol/L"}}]}',
        glucose, insulin)
end

local next_row = 0
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/fhir+json"

request = function()
    next_row = next_row % #rows + 1
    return wrk.format(nil, "/$vemra-forward", nil, rows[next_row])
end

local bad = 0
response = function(status)
    if status ~= 200 then bad = bad + 1 end
end

done = function(summary, latency)
    local errors = summary.errors
    io.write(string.format("requests/s %.0f  median %.3f ms  p99 %.3f ms  not 200 or failed %d\n",
        summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
        bad + errors.connect + errors.read + errors.write + errors.timeout))
end
