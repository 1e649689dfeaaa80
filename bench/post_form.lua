-- Posts one fixed form body (BODY environment variable) to the path given on the wrk command line.
wrk.method = "POST"
wrk.body = os.getenv("BODY") or ""
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
