"""vemra.dask on a local cluster of two worker processes: every row of a
cohort in several partitions as vemra.calculate gives it in one process."""
import numpy as np
import pandas as pd
import pytest

import vemra

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")
import vemra.dask  # noqa: E402  (needs dask)

ROWS = 300_000
PARTITIONS = 6


def cohort(rows, seed=23):
    """Fasting values as a laboratory reports them (0.1 mmol/l, 1 pmol/l), so
    that they repeat as in real cohorts, with rows that give no result:
    missing, a text, out of range at both tails."""
    rng = np.random.default_rng(seed)
    glucose = np.round(rng.lognormal(np.log(5.5), 0.3, rows), 1).astype(object)
    insulin = np.round(rng.lognormal(np.log(60), 0.6, rows), 0)
    glucose[::101] = None
    glucose[::211] = "abc"
    return pd.DataFrame({"id": np.arange(rows), "Glucose (mmol/l)": glucose, "Insulin": insulin})


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    work = tmp_path_factory.mktemp("dask")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  local_directory=str(work)) as cluster, distributed.Client(cluster) as client:
        yield client


def test_every_row_as_in_one_process(client):
    frame = cohort(ROWS)
    expected = vemra.calculate(frame, "Glucose (mmol/l)", "Insulin")
    lazy = vemra.dask.calculate(dd.from_pandas(frame, npartitions=PARTITIONS), "Glucose (mmol/l)", "Insulin")
    assert lazy.npartitions == PARTITIONS
    assert len(client.scheduler_info()["workers"]) == 2
    result = lazy.compute()
    pd.testing.assert_frame_equal(result, expected)
    assert {"ok", "glucose missing", "glucose not a number", "glucose out of range 3-25 mmol/l"} <= set(
        result["status"])


def test_meta_matches_what_the_partitions_give(client):
    frame = cohort(50)
    lazy = vemra.dask.calculate(dd.from_pandas(frame, npartitions=2), "Glucose (mmol/l)", "Insulin",
                                hormone_unit="pmol/l", factors={"insulin": 6.0})
    computed = lazy.compute()
    assert list(lazy.columns) == list(computed.columns) == list(frame.columns) + ["%B", "%S", "IR", "status"]
    assert dict(lazy.dtypes) == dict(computed.dtypes)


BAD_ARGUMENTS = [
    ("no such column", dict(glucose="Fasting glucose"), "no column"),
    ("unit against the column's name", dict(glucose_unit="mg/dl"), "another unit"),
    ("unknown hormone", dict(kind="glucagon"), "hormone kind"),
    ("implausible factor", dict(factors=0.0), "factors"),
    ("check_ranges not a flag", dict(check_ranges="yes"), "check_ranges"),
]


@pytest.mark.parametrize("name,arguments,message", BAD_ARGUMENTS, ids=[c[0] for c in BAD_ARGUMENTS])
def test_a_bad_argument_raises_before_anything_runs(name, arguments, message):
    lazy_input = dd.from_pandas(cohort(10), npartitions=2)
    with pytest.raises(ValueError, match=message):
        vemra.dask.calculate(lazy_input, **{"glucose": "Glucose (mmol/l)", "hormone": "Insulin", **arguments})


def test_a_pandas_frame_is_refused():
    with pytest.raises(ValueError, match="dask DataFrame"):
        vemra.dask.calculate(cohort(10))
