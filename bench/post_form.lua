-- Posts one fixed form body (BODY environment variable) to the path given on the wrk command line.
wrk.method = "POST"
wrk.body = os.getenv("BODY") or ""
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
-- The session of a signed-in administrator ("OrvantaSession=..."), when the caller signed one in.
if os.getenv("COOKIE") then wrk.headers["Cookie"] = os.getenv("COOKIE") end
