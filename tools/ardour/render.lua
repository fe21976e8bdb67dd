-- Renders audio files through plug-ins in a headless Ardour session, one track per job.
--
-- usage: ardour7-lua render.lua SESSION_DIR SESSION_NAME JOB_FILE [ROUNDS]
--
-- The session must exist (ardour7-new_session) with a master bus at least as wide as any job's
-- output. Each line of JOB_FILE is one job, made of key=value words (no spaces inside a value):
--   name=ID               track name, also the export's name (letters, digits, '-', '_')
--   input=FILE            32-bit float WAV; the track has as many channels as the file
--   plugins=LIST          comma-separated TYPE:ID inserted in order, TYPE one of VST3, LV2, LXVST
--                         (a Linux VST2 build), LUA (VST3 and LXVST by name, LV2 by URI, LUA by
--                         script name); "none" for a bare track
--   outputs=N             optional: the last plug-in's output count, output k routed to channel k
--   param=P:INDEX:VALUE   optional, repeatable: plug-in P (from 1) parameter INDEX to VALUE
--   output=FILE           where the export (32-bit float WAV, master-bus width) is written
-- Lines starting with '#' and empty lines are skipped.
--
-- ROUNDS, when given, measures the plug-ins: every job is rendered that many times, the jobs taking
-- turns, and the other tracks are deactivated during a job's export, so that no other plug-in runs
-- beside the measured ones.
--
-- What it prints, one line each, on stdout:
--   velmora-ardour: rendered NAME FILE seconds=S   (S: wall-clock seconds of the export alone)
--     when measuring, followed by: round=R plugin_us=T block=B rate=HZ   (T: the track's plug-ins'
--     own processing time per process cycle of B frames, microseconds, as Ardour measures each
--     insert: the mean over the export, summed over the chain)
--   velmora-ardour: failed NAME REASON
--   velmora-ardour: done
-- Ardour may crash while shutting down after "done"; callers judge a run by these lines and the
-- files, not by the exit status.
--
-- How the input reaches the track: Lua in Ardour 7 cannot import files, so every track first
-- bounces a silent region of the input's length (one mono source file per channel); after the
-- session is saved and closed, those source files are replaced by the input's channels and the
-- session is loaded again.

local sessionDir, sessionName, jobFile = arg[1], arg[2], arg[3]
local rounds = tonumber (arg[4])
local exportPreset = "ceb15bf5-24ff-4895-864b-d539149a3489" -- export/velmora-float-wav.preset

local function say (text)
	print ("velmora-ardour: " .. text)
	io.stdout:flush ()
end

------------------------------------------------------------------------------
-- Float WAV files

-- Returns { channels, rate, frames, data } (data: the interleaved little-endian floats) or nil, reason.
local function readFloatWav (path)
	local file = io.open (path, "rb")
	if not file then return nil, "cannot open " .. path end
	local bytes = file:read ("a")
	file:close ()
	if bytes:sub (1, 4) ~= "RIFF" or bytes:sub (9, 12) ~= "WAVE" then return nil, path .. " is not a WAV file" end
	local wav, at = {}, 13
	while at + 8 <= #bytes do
		local id, size = bytes:sub (at, at + 3), string.unpack ("<I4", bytes, at + 4)
		if id == "fmt " then
			local format, channels, rate, _, _, bits = string.unpack ("<I2I2I4I4I2I2", bytes, at + 8)
			if format == 0xFFFE then format = string.unpack ("<I2", bytes, at + 32) end
			if format ~= 3 or bits ~= 32 then return nil, path .. " is not 32-bit float" end
			wav.channels, wav.rate = channels, rate
		elseif id == "data" then
			wav.data = bytes:sub (at + 8, at + 7 + size)
		end
		at = at + 8 + size + (size % 2)
	end
	if not wav.channels or not wav.data then return nil, path .. " has no fmt or data chunk" end
	wav.frames = #wav.data // (4 * wav.channels)
	return wav
end

local function writeMonoFloatWav (path, rate, samples)
	local file = io.open (path, "wb")
	if not file then return false end
	file:write ("RIFF", string.pack ("<I4", 36 + #samples), "WAVE",
	            "fmt ", string.pack ("<I4I2I2I4I4I2I2", 16, 3, 1, rate, rate * 4, 4, 32),
	            "data", string.pack ("<I4", #samples), samples)
	file:close ()
	return true
end

-- One channel of interleaved float data, as bytes.
local function channelBytes (wav, channel)
	local pieces, stride = {}, 4 * wav.channels
	local offset = 4 * channel
	for frame = 0, wav.frames - 1 do
		local at = frame * stride + offset + 1
		pieces[#pieces + 1] = wav.data:sub (at, at + 3)
	end
	return table.concat (pieces)
end

------------------------------------------------------------------------------
-- Jobs

local function parseJobs (path)
	local jobs = {}
	for line in io.lines (path) do
		if not line:match ("^%s*$") and not line:match ("^%s*#") then
			local job = { params = {} }
			for key, value in line:gmatch ("(%w+)=(%S+)") do
				if key == "param" then
					local p, index, v = value:match ("^(%d+):(%d+):([-%d%.eE]+)$")
					assert (p, "param expects P:INDEX:VALUE, got " .. value)
					job.params[#job.params + 1] = { plugin = tonumber (p), index = tonumber (index), value = tonumber (v) }
				else
					job[key] = value
				end
			end
			assert (job.name and job.input and job.plugins and job.output, "a job needs name, input, plugins and output: " .. line)
			jobs[#jobs + 1] = job
		end
	end
	return jobs
end

local pluginTypes = { VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2, LXVST = ARDOUR.PluginType.LXVST }

local function newPlugin (spec)
	local kind, id = spec:match ("^(%w+):(.+)$")
	if kind == "LUA" then return ARDOUR.LuaAPI.new_luaproc (Session, id) end
	if not pluginTypes[kind] then return nil end
	return ARDOUR.LuaAPI.new_plugin (Session, id, pluginTypes[kind], "")
end

------------------------------------------------------------------------------
-- First pass: a track per job with a silent region where the input will be.

-- Each input file read once, and each of its channels cut out once, however many jobs use it.
local inputs = {}

local function readInput (path)
	if not inputs[path] then
		local wav, reason = readFloatWav (path)
		if not wav then return nil, reason end
		wav.channelData = {}
		inputs[path] = wav
	end
	return inputs[path]
end

local function channelOf (wav, channel)
	if not wav.channelData[channel] then wav.channelData[channel] = channelBytes (wav, channel) end
	return wav.channelData[channel]
end

local function prepareTrack (job)
	local wav, reason = readInput (job.input)
	if not wav then return nil, reason end
	job.wav, job.frames = wav, wav.frames
	-- Outputs as wide as the last plug-in's, so that none of its channels is dropped.
	local outputs = math.max (wav.channels, tonumber (job.outputs) or 0)
	local tracks = Session:new_audio_track (wav.channels, outputs, nil, 1, job.name,
	                                        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then return nil, "cannot create a track" end
	local track = tracks:front ()
	if track:name () ~= job.name then return nil, "track name taken: " .. job.name end
	-- The track hears nothing but its region: the backend's capture ports would otherwise feed
	-- the plug-ins before the export, and a reverb's tail would carry that into it.
	track:input ():disconnect_all (nil)

	local region = track:bounce_range (0, wav.frames, ARDOUR.InterThreadInfo (), track:main_outs (), false, job.name .. "-input")
	if region:isnil () then return nil, "cannot make the input region" end
	local audioRegion = region:to_audioregion ()
	audioRegion:set_fade_in_active (false)
	audioRegion:set_fade_out_active (false)
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)

	job.sources = {}
	local sources = audioRegion:master_sources ()
	for source in sources:iter () do
		job.sources[#job.sources + 1] = source:to_filesource ():path ()
	end
	return true
end

local function replaceSources (job)
	for channel, path in ipairs (job.sources) do
		if not writeMonoFloatWav (path, job.wav.rate, channelOf (job.wav, channel - 1)) then
			return false, "cannot write " .. path
		end
	end
	job.wav = nil
	return true
end

------------------------------------------------------------------------------
-- Second pass: plug-ins and export.

local function insertPlugins (job, track)
	local inserted = {}
	-- As a track made in Ardour's editor: plug-ins see the track's width unless customised.
	track:set_strict_io (true)
	if job.plugins == "none" then return inserted end
	for spec in job.plugins:gmatch ("[^,]+") do
		local plugin = newPlugin (spec)
		if plugin == nil or plugin:isnil () then return nil, "plug-in not found: " .. spec end
		if track:add_processor_by_index (plugin, #inserted, nil, true) ~= 0 then
			return nil, "cannot insert " .. spec
		end
		inserted[#inserted + 1] = plugin
	end
	local last = inserted[#inserted]
	if job.outputs and last then
		-- Ardour routes only as many outputs as the track has inputs unless told otherwise.
		local outputs = tonumber (job.outputs)
		local insert = last:to_insert ()
		track:customize_plugin_insert (last, 1, ARDOUR.ChanCount (ARDOUR.DataType ("audio"), outputs),
		                               ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 0))
		local map = ARDOUR.ChanMapping ()
		for k = 0, outputs - 1 do map:set (ARDOUR.DataType ("audio"), k, k) end
		insert:set_output_map (0, map)
	end
	for _, p in ipairs (job.params) do
		local plugin = inserted[p.plugin]
		if not plugin or not ARDOUR.LuaAPI.set_processor_param (plugin, p.index, p.value) then
			return nil, "cannot set parameter " .. p.index .. " of plug-in " .. p.plugin
		end
	end
	return inserted
end

-- Only the job's own track reaches the master bus. Muting, unlike deactivating, leaves every
-- plug-in running, so nothing is re-activated while an export starts; a measurement deactivates
-- the other tracks instead, so that their plug-ins take no processor time beside the measured ones
-- (and clears the statistics after the activation).
local function soloInExport (jobs, current)
	for _, job in ipairs (jobs) do
		local route = Session:route_by_name (job.name)
		if not route:isnil () then
			if rounds then
				route:set_active (job == current, nil)
			else
				route:mute_control ():set_value (job == current and 0 or 1, PBD.GroupControlDisposition.NoGroup)
			end
		end
	end
	ARDOUR.LuaAPI.usleep (200000) -- controls take effect in the next process cycles
end

-- The inserts' own processing time per process cycle over the export (microseconds), summed.
local function pluginMicroseconds (inserted)
	local total = 0
	for _, plugin in ipairs (inserted) do
		local ok, stats = plugin:to_insert ():get_stats (0, 0, 0, 0)
		if not ok then return nil end
		total = total + stats[3] -- min, max, mean, deviation
	end
	return total
end

local function export (job, frames)
	local folder = job.output:match ("^(.*)/[^/]*$") or "."
	local exporter = Session:simple_export ()
	if not exporter:set_preset (exportPreset) then return nil, "export preset missing" end
	exporter:set_folder (folder)
	exporter:set_name (job.name)
	exporter:set_range (0, frames)
	if not exporter:check_outputs () then return nil, "export has no outputs" end
	for _, plugin in ipairs (job.inserted) do plugin:to_insert ():clear_stats () end
	local started = ARDOUR.LuaAPI.monotonic_time ()
	if not exporter:run_export () then return nil, "export failed" end
	local seconds = (ARDOUR.LuaAPI.monotonic_time () - started) * 1e-6
	local written = folder .. "/" .. job.name .. ".wav"
	if written ~= job.output and not os.rename (written, job.output) then
		return nil, "export not found at " .. written
	end
	return seconds
end

local function setUp (job)
	local track = Session:route_by_name (job.name)
	if track:isnil () then return nil, "track missing after reload" end
	local inserted, reason = insertPlugins (job, track)
	if not inserted then return nil, reason end
	job.inserted = inserted
	-- Channel k of the plug-in's output must reach channel k of the export: no panning.
	track:panner_shell ():set_bypassed (true)
	return true
end

local function render (jobs, job)
	soloInExport (jobs, job)
	return export (job, job.frames)
end

------------------------------------------------------------------------------

local jobs = parseJobs (jobFile)
assert (load_session (sessionDir, sessionName), "cannot load the session " .. sessionDir)
local ready = {}
for _, job in ipairs (jobs) do
	local ok, reason = prepareTrack (job)
	if ok then ready[#ready + 1] = job else say ("failed " .. job.name .. " " .. reason) end
end
Session:save_state ("", false, false, false, false, false)
close_session ()

-- Runs step on every ready job; a job it fails on is reported and dropped.
local function keepJobsThat (step)
	for i = #ready, 1, -1 do
		local ok, reason = step (ready[i])
		if not ok then
			say ("failed " .. ready[i].name .. " " .. reason)
			table.remove (ready, i)
		end
	end
end

keepJobsThat (replaceSources)
inputs = {}
collectgarbage ()

assert (load_session (sessionDir, sessionName), "cannot reload the session " .. sessionDir)
Session:master_out ():panner_shell ():set_bypassed (true)
keepJobsThat (setUp)
ARDOUR.LuaAPI.usleep (500000) -- the plug-ins run on silence before the first export
for round = 1, rounds or 1 do
	for _, job in ipairs (ready) do
		local seconds, reason = render (ready, job)
		if not seconds then
			say ("failed " .. job.name .. " " .. reason)
		elseif not rounds then
			say (string.format ("rendered %s %s seconds=%.3f", job.name, job.output, seconds))
		else
			local microseconds = pluginMicroseconds (job.inserted)
			if microseconds then
				say (string.format ("rendered %s %s seconds=%.3f round=%d plugin_us=%.1f block=%d rate=%d", job.name, job.output,
				                    seconds, round, microseconds, Session:get_block_size (), Session:nominal_sample_rate ()))
			else
				say ("failed " .. job.name .. " no statistics from a plug-in insert")
			end
		end
	end
end
close_session ()
say ("done")
