-- Small file and shell helpers shared by the Lua test scripts:
--   local lib = dofile(arg[1] .. "/tests/scripts/testlib.lua")
local lib = {}

-- A text quoted for the shell.
function lib.quoted(text) return "'" .. text:gsub("'", "'\\''") .. "'" end

-- Runs a shell command and fails the test when it does not succeed.
function lib.sh(command) assert(os.execute(command) == 0, command) end

-- The standard output of a shell command.
function lib.output(command)
  local pipe = assert(io.popen(command))
  local text = pipe:read("*a")
  pipe:close()
  return text
end

function lib.readAll(path)
  local file = assert(io.open(path, "rb"))
  local content = file:read("*a")
  file:close()
  return content
end

function lib.writeFile(path, content)
  local file = assert(io.open(path, "wb"))
  file:write(content)
  file:close()
end

-- Runs a shell command; its exit status and everything it wrote (kept in the test's work
-- folder, EPUB_WORK_DIR).
function lib.run(command)
  local log = assert(os.getenv("EPUB_WORK_DIR"), "EPUB_WORK_DIR is not set") .. "/command.log"
  local status = os.execute(command .. " >" .. lib.quoted(log) .. " 2>&1")
  return status, lib.readAll(log)
end

-- Makes the global CallBack record every text, and returns a check that the texts received
-- since the last check, joined by ",", are `expected`.
function lib.recordCallbacks()
  local received = {}
  function CallBack(text) received[#received + 1] = text end
  return function(expected, context)
    local got = table.concat(received, ",")
    received = {}
    assert(got == expected, context .. ": callbacks were " .. got)
  end
end

return lib
