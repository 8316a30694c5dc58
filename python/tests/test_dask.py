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
    # name, arguments, the exception, a text of its message
    ("no such column", dict(glucose="Fasting glucose"), ValueError, "no column"),
    ("unit against the column's name", dict(glucose_unit="mg/dl"), ValueError,
     "is in mmol/l, but glucose_unit says mg/dl"),
    ("unknown hormone", dict(kind="glucagon"), ValueError, "hormone kind"),
    ("implausible factor", dict(factors=0.0), ValueError, "factors"),
    ("check_ranges not a flag", dict(check_ranges="yes"), TypeError, "check_ranges"),
    ("unknown decimal separator", dict(decimal=";"), ValueError, "decimal"),
]


@pytest.mark.parametrize("name,arguments,raised,message", BAD_ARGUMENTS, ids=[c[0] for c in BAD_ARGUMENTS])
def test_a_bad_argument_raises_before_anything_runs(name, arguments, raised, message):
    lazy_input = dd.from_pandas(cohort(10), npartitions=2)
    with pytest.raises(raised, match=message):
        vemra.dask.calculate(lazy_input, **{"glucose": "Glucose (mmol/l)", "hormone": "Insulin", **arguments})


def test_a_pandas_frame_is_refused():
    with pytest.raises(TypeError, match="dask DataFrame"):
        vemra.dask.calculate(cohort(10))


def test_decimal_commas_and_overwrite_reach_the_partitions(client):
    """A frame of a decimal-comma file that holds a status column of its own."""
    frame = pd.DataFrame({"Glucose": ["5,0", "8,6", "4,2", ""], "Insulin": ["60", "95,5", "21,5", "60"],
                          "status": ["from the lab"] * 4})
    lazy = dd.from_pandas(frame, npartitions=2)
    with pytest.raises(ValueError, match="overwrite=True"):
        vemra.dask.calculate(lazy, decimal=",")
    result = vemra.dask.calculate(lazy, decimal=",", overwrite=True).compute()
    pd.testing.assert_frame_equal(result, vemra.calculate(frame, decimal=",", overwrite=True))
    assert list(result["status"]) == ["ok", "ok", "ok", "glucose missing"]
    german = vemra.dask.calculate(lazy, decimal=",", overwrite=True, lang="de").compute()
    assert list(german["status"]) == ["ok", "ok", "ok", "Glukose fehlt"]
