load(os.time)
