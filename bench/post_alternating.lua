-- Posts two form bodies in turn (BODY_A and BODY_B environment variables) to the path given on the wrk
-- command line. The score pages use it so that every post really changes the stored scores: a body that
-- repeats what is already stored would only measure the comparison, not the write.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
-- The session of a signed-in administrator ("OrvantaSession=..."), when the caller signed one in.
if os.getenv("COOKIE") then wrk.headers["Cookie"] = os.getenv("COOKIE") end
local bodies = { os.getenv("BODY_A") or "", os.getenv("BODY_B") or "" }
local sent = 0
request = function()
    sent = sent + 1
    return wrk.format(nil, nil, nil, bodies[sent % 2 + 1])
end
